#pragma once

#include <functional>
#include <optional>

#include <QDBusContext>
#include <QObject>
#include <QStringList>

#include "QuorvelleCore/Bus/QuitReply.h"

namespace qv {

/// The object exported at /app/quorvelle/Application by `ApplicationIdentity`. Every call is checked:
/// a caller whose uid is not this process's is answered with AccessDenied and never reaches the owner.
class ApplicationBusInterface final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "app.quorvelle.Application1")

public:
    struct Handlers {
        std::function<void()> activate;
        std::function<void()> quit;
        std::function<void(const QStringList&)> open;
        /// Used in place of `quit` once the owner takes the replies over.
        std::function<void(QuitReply)> quitWithReply;
    };

    ApplicationBusInterface(QString bundleIdentifier, Handlers handlers, QObject* parent = nullptr);

    /// From now on every `Open` is answered with this error message and reaches no handler.
    void refuseOpen(const QString& message) { m_openRefusal = message; }
    /// While set, every `Open` is answered with `ApplicationIdentity::endingError`: the owner is ending and would not
    /// open the documents, which their caller opens on its own once the name is free.
    void setEnding(bool ending) { m_ending = ending; }
    /// From now on `Quit` is not answered when it returns: the owner answers through the `QuitReply`.
    void takeQuitReplies() { m_takesQuitReplies = true; }

public Q_SLOTS:
    Q_SCRIPTABLE void Activate();
    /// A request: the owner may refuse it; callers wait for the name to vanish.
    Q_SCRIPTABLE void Quit();
    /// Absolute paths only, each as `FileNameCodec::toBusText` sends it (a path that is not UTF-8 as a file URL).
    Q_SCRIPTABLE void Open(const QStringList& texts);

private:
    bool callerAllowed(const char* method);

    const QString m_bundleIdentifier;
    const Handlers m_handlers;
    std::optional<QString> m_openRefusal;
    bool m_takesQuitReplies = false;
    bool m_ending = false;
};

}  // namespace qv
