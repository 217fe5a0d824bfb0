#include "QuorvelleCore/Foundation/Sha256.h"

#include <openssl/evp.h>

namespace qv {

struct Sha256::Context {
    EVP_MD_CTX* handle = EVP_MD_CTX_new();
    Context() { reset(); }
    ~Context() { EVP_MD_CTX_free(handle); }
    void reset()
    {
        // Only an allocation failure makes these fail; the digest is then all zeros rather than a crash.
        if (handle)
            EVP_DigestInit_ex(handle, EVP_sha256(), nullptr);
    }
};

Sha256::Sha256() : m_context(std::make_unique<Context>()) {}
Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::append(QByteArrayView bytes)
{
    if (m_context->handle && !bytes.isEmpty())
        EVP_DigestUpdate(m_context->handle, bytes.data(), size_t(bytes.size()));
}

QByteArray Sha256::finish()
{
    QByteArray out(32, '\0');
    unsigned int length = 0;
    if (m_context->handle)
        EVP_DigestFinal_ex(m_context->handle, reinterpret_cast<unsigned char*>(out.data()), &length);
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
