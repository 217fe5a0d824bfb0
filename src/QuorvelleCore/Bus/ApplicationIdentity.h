#pragma once

#include <QObject>
#include <QStringList>

#include "QuorvelleCore/Bus/QuitReply.h"
#include "QuorvelleCore/Foundation/Expected.h"

namespace qv {

class ApplicationBusInterface;

/// This process on the session bus: it owns the name equal to its bundle identifier and exports
/// app.quorvelle.Application1 (Activate, Quit, Open) at /app/quorvelle/Application. Calls from another
/// uid are refused before they reach the signals. The name is released when the object is destroyed.
class ApplicationIdentity final : public QObject {
    Q_OBJECT

public:
    static inline const QString objectPath = QStringLiteral("/app/quorvelle/Application");
    static inline const QString interfaceName = QStringLiteral("app.quorvelle.Application1");
    /// The error `Open` is answered with while the owner is ending (`setEnding`).
    static inline const QString endingError = QStringLiteral("app.quorvelle.Application1.Error.Ending");

    enum class ClaimError {
        noBus,           ///< no session bus
        alreadyRunning,  ///< another process owns the name: this one is a second instance
        refused,         ///< the bus refused the object or the name
    };

    /// The bundle identifier of this process, as set by its entry point (empty for tools).
    static QString processBundleIdentifier();
    static void setProcessBundleIdentifier(const QString& bundleIdentifier);

    explicit ApplicationIdentity(QString bundleIdentifier, QObject* parent = nullptr);
    ~ApplicationIdentity() override;

    /// For a program that opens no documents: every `Open` gets an error reply carrying `message` and
    /// `openRequested` is never emitted. Call before `claim()`.
    void refuseOpen(const QString& message);
    /// For an owner that may decide a quit later: from now on every `Quit` emits `quitReplyRequested` in place
    /// of `quitRequested`, and the caller is answered only through that `QuitReply`.
    void takeQuitReplies();

    /// While the owner ends: `Open` is refused with `endingError` (the caller opens the documents once the name is
    /// free), until a cancelled end sets it back.
    void setEnding(bool ending);

    /// Exports the object, then takes the name (never queued, never replacing another owner).
    Expected<void, ClaimError> claim();
    bool isClaimed() const { return m_claimed; }
    QString bundleIdentifier() const { return m_bundleIdentifier; }

Q_SIGNALS:
    void activateRequested();
    /// The owner decides: it quits (the name then vanishes) or ignores the request.
    void quitRequested();
    /// A quit whose answer the owner gives (`takeQuitReplies`): allowed, refused, or never for a caller that
    /// expects none.
    void quitReplyRequested(qv::QuitReply reply);
    void openRequested(const QStringList& paths);

private:
    void release();

    const QString m_bundleIdentifier;
    ApplicationBusInterface* m_interface = nullptr;
    bool m_exported = false;
    bool m_claimed = false;
};

}  // namespace qv

Q_DECLARE_METATYPE(qv::QuitReply)
