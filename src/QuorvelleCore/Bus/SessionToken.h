#pragma once

#include <optional>

#include <QByteArray>

namespace qv {

/// The per-session signing key shared by the suite's processes: exactly 32 random bytes. Never logged.
class SessionToken final {
public:
    static constexpr qsizetype byteCount = 32;

    /// A token when `bytes` holds exactly 32 bytes.
    static std::optional<SessionToken> fromBytes(const QByteArray& bytes);
    /// 32 bytes from the system's secure random source; nothing only when that source fails.
    static std::optional<SessionToken> random();

    const QByteArray& bytes() const { return m_bytes; }

    /// Compares in constant time.
    bool operator==(const SessionToken& other) const;

private:
    explicit SessionToken(QByteArray bytes) : m_bytes(std::move(bytes)) {}

    QByteArray m_bytes;
};

}  // namespace qv
