// The image-capture backend's changes: folders created, items renamed, moved and deleted.
#include "Phones/ImageCaptureBackend.h"

namespace qv::phones {

Expected<void, phonescore::PhoneError> ImageCaptureBackend::delete_(const PhonePath&, std::stop_token)
{
    const DeviceGate::Held held(m_gate);
    return Unexpected(PhoneError::unsupported);
}

Expected<phonescore::PhoneObject, phonescore::PhoneError> ImageCaptureBackend::rename(const PhonePath&,
                                                                                      const QString&,
                                                                                      std::stop_token)
{
    const DeviceGate::Held held(m_gate);
    return Unexpected(PhoneError::unsupported);
}

Expected<phonescore::PhoneObject, phonescore::PhoneError> ImageCaptureBackend::move(const PhonePath&,
                                                                                    const PhonePath&,
                                                                                    std::stop_token)
{
    const DeviceGate::Held held(m_gate);
    return Unexpected(PhoneError::unsupported);
}

Expected<phonescore::PhoneObject, phonescore::PhoneError>
ImageCaptureBackend::createFolder(const QString&, const PhonePath&, std::stop_token)
{
    const DeviceGate::Held held(m_gate);
    return Unexpected(PhoneError::unsupported);
}

}  // namespace qv::phones
