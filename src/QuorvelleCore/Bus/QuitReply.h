#pragma once

#include <memory>

#include <QDBusConnection>
#include <QDBusMessage>

namespace qv {

/// The answer to one `Quit()` call that its owner gives when it has decided, possibly long after the call
/// arrived. Copies share the call: the first answer goes out, later ones do nothing. A request that expects no
/// answer (a signal, a call flagged no-reply, a local request) makes every answer do nothing.
class QuitReply final {
public:
    /// The error name a refused quit is answered with.
    static inline const QString cancelledError = QStringLiteral("app.quorvelle.Error.Cancelled");

    /// Nobody waits for this answer.
    QuitReply() = default;
    /// Takes over the reply to `call`, which must already be marked for a delayed reply.
    QuitReply(QDBusConnection connection, const QDBusMessage& call);

    /// Whether someone waits for an answer that has not been given yet.
    bool isAwaited() const;
    /// Quitting goes on: an empty reply.
    void allow();
    /// Quitting was refused: the error `cancelledError`.
    void refuse();
    /// Nobody here could handle the request.
    void notHandled();

private:
    struct Call;
    void send(const QDBusMessage& answer);

    std::shared_ptr<Call> m_call;
};

}  // namespace qv
