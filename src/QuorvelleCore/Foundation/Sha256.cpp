#include "QuorvelleCore/Foundation/Sha256.h"

#include <optional>

#include <QCryptographicHash>

#include "QuorvelleCore/Foundation/CryptoFunctions.h"

namespace qv {

struct Sha256::Context {
    const crypto::Functions* crypto = crypto::functions();
    EVP_MD_CTX* handle = crypto ? crypto->mdContextNew() : nullptr;
    // Without libcrypto only.
    std::optional<QCryptographicHash> fallback;
    Context()
    {
        if (!crypto)
            fallback.emplace(QCryptographicHash::Sha256);
        reset();
    }
    ~Context()
    {
        if (handle)
            crypto->mdContextFree(handle);
    }
    void reset()
    {
        // Only an allocation failure makes these fail; the digest is then all zeros rather than a crash.
        if (handle)
            crypto->digestInit(handle, crypto->sha256(), nullptr);
        if (fallback)
            fallback->reset();
    }
};

Sha256::Sha256() : m_context(std::make_unique<Context>()) {}
Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::append(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
    if (m_context->handle)
        m_context->crypto->digestUpdate(m_context->handle, bytes.data(), size_t(bytes.size()));
    else if (m_context->fallback)
        m_context->fallback->addData(bytes);
}

QByteArray Sha256::finish()
{
    QByteArray out(32, '\0');
    unsigned int length = 0;
    if (m_context->handle)
        m_context->crypto->digestFinal(m_context->handle, reinterpret_cast<unsigned char*>(out.data()), &length);
    else if (m_context->fallback)
        out = m_context->fallback->result();
    m_context->reset();
    return out;
}

QString Sha256::finishHex()
{
    return QString::fromLatin1(finish().toHex());
}

QByteArray Sha256::digest(QByteArrayView bytes)
{
    Sha256 h;
    h.append(bytes);
    return h.finish();
}

QString Sha256::hex(QByteArrayView bytes)
{
    Sha256 h;
    h.append(bytes);
    return h.finishHex();
}

}  // namespace qv
