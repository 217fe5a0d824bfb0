#pragma once

#include <memory>

#include <QDBusConnection>
#include <QString>
#include <QVariantList>

class QProcess;

namespace qv::test {

/// A python3-dbusmock process on the private system bus (`startPrivateSystemBus` first) or, for the templates of
/// session services, the private session bus (`startPrivateSessionBus` first): a template ("logind", "upower",
/// "systemd"; "notification_daemon" on the session bus) or a plain object whose methods a test adds. It goes, by its
/// own pid, with this object.
class DbusMock final {
public:
    /// Nothing, with the reason in `problem`, when it did not own its name within a few seconds.
    static std::unique_ptr<DbusMock> startTemplate(const QString& name, QString* problem = nullptr);
    /// A template of this tree (a dbusmock template file, such as tools/qv-fake-udisks/udisks2.py).
    static std::unique_ptr<DbusMock> startTemplateFile(const QString& file, const QString& busName, const QString& path,
                                                       QString* problem = nullptr);
    static std::unique_ptr<DbusMock> startObject(const QString& busName, const QString& path, const QString& interface,
                                                 QString* problem = nullptr);
    ~DbusMock();

    /// `AddMethod` of the mock: `code` is Python run for each call (`ret` is the answer; `args` the arguments).
    bool addMethod(const QString& interface, const QString& name, const QString& inSignature,
                   const QString& outSignature, const QString& code);
    /// The same on another object of the mock.
    bool addMethodAt(const QString& objectPath, const QString& interface, const QString& name,
                     const QString& inSignature, const QString& outSignature, const QString& code);
    /// How often the mock saw a method called since it started or was last cleared.
    int callCount(const QString& method);
    /// The arguments of each call of a method.
    QList<QVariantList> calls(const QString& method);
    /// The same on another object of the mock.
    QList<QVariantList> callsAt(const QString& objectPath, const QString& method);
    void clearCalls();
    /// Has the mock's object send a signal, as the service would.
    bool emitSignal(const QString& interface, const QString& name, const QString& signature, const QVariantList& args);

    const QString& busName() const { return m_busName; }
    const QString& path() const { return m_path; }

private:
    DbusMock(QString busName, QString path, bool onSessionBus);
    static std::unique_ptr<DbusMock> start(const QStringList& arguments, const QString& busName, const QString& path,
                                           QString* problem, bool onSessionBus = false);
    QDBusConnection bus() const;

    QString m_busName;
    QString m_path;
    bool m_onSessionBus = false;
    std::unique_ptr<QProcess> m_process;
};

}  // namespace qv::test
