// The image-capture backend's reads: downloads and thumbnails.
#include "Phones/ImageCaptureBackend.h"

namespace qv::phones {

Expected<void, phonescore::PhoneError> ImageCaptureBackend::download(const PhonePath&, const QString&,
                                                                     std::stop_token)
{
    const DeviceGate::Held held(m_gate);
    return Unexpected(PhoneError::unsupported);
}

Expected<std::optional<QByteArray>, phonescore::PhoneError> ImageCaptureBackend::thumbnail(const PhonePath&, int,
                                                                                           std::stop_token)
{
    const DeviceGate::Held held(m_gate);
    return std::optional<QByteArray>();
}

}  // namespace qv::phones
