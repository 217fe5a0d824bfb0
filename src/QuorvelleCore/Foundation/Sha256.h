#pragma once

#include <memory>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace qv {

/// SHA-256 fed piece by piece; the suite's one way to hash (content keys, bundle digests).
class Sha256 final {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;
    Sha256(Sha256&&) noexcept;
    Sha256& operator=(Sha256&&) noexcept;

    void append(QByteArrayView bytes);
    /// The 32-byte digest of everything appended; the hash starts again empty afterwards.
    QByteArray finish();
    /// `finish()` as 64 lower-case hexadecimal digits.
    QString finishHex();

    static QByteArray digest(QByteArrayView bytes);
    static QString hex(QByteArrayView bytes);

private:
    struct Context;
    std::unique_ptr<Context> m_context;
};

}  // namespace qv
