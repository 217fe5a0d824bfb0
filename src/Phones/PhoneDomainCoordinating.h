#pragma once

#include <functional>

#include <QString>

#include "Phones/HandsetProviderState.h"
#include "Phones/ICCameraDriver.h"
#include "Phones/PreservedUploads.h"
#include "PhonesCore/DeviceIdentity.h"

namespace qv::phones {

/// The phone domain coordinator as the phones module drives it: it serves plugged phones as file domains while
/// enabled, and reports back through four callbacks, all on the main thread. Main thread only.
class PhoneDomainCoordinating {
public:
    struct Callbacks {
        /// A driver event of a served phone.
        std::function<void(const phonescore::DeviceIdentity&, const ICCameraDriver::Event&)> onDeviceEvent;
        /// A phone's connection is over (its domain removal finished, or the feature was disabled).
        std::function<void(const QString& serial)> onConnectionEnded;
        std::function<void(HandsetProviderState)> onExtensionStateChanged;
        /// A removed domain's preserved uploads, with the phone's confirmed uploads as `onDevice`.
        std::function<void(const PreservedUploads&)> onUploadsPreserved;
    };

    PhoneDomainCoordinating() = default;
    virtual ~PhoneDomainCoordinating();
    PhoneDomainCoordinating(const PhoneDomainCoordinating&) = delete;
    PhoneDomainCoordinating& operator=(const PhoneDomainCoordinating&) = delete;

    virtual void setCallbacks(Callbacks callbacks) = 0;
    /// Reconciles the registered domains with the connected phones and starts watching devices.
    virtual void enable() = 0;
    /// Stops watching and drops every link and phone; the domains stay registered.
    virtual void suspend() = 0;
    /// The same, then removes every domain of the phones feature.
    virtual void disable() = 0;
    /// Re-serves phones without a domain folder and reads the extension's state again; only while enabled.
    virtual void refreshExtensionState() = 0;
    virtual HandsetProviderState extensionState() const = 0;
};

}  // namespace qv::phones
