// The image-capture backend's uploads.
#include "Phones/ImageCaptureBackend.h"

namespace qv::phones {

Expected<phonescore::PhoneObject, phonescore::PhoneError>
ImageCaptureBackend::upload(const QString&, const PhonePath&, const QString&, std::stop_token)
{
    const DeviceGate::Held held(m_gate);
    return Unexpected(PhoneError::unsupported);
}

}  // namespace qv::phones
