#pragma once

#include <array>
#include <functional>
#include <string_view>

#include <QString>

#include "PhonesCore/ConnectionNotices.h"
#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv::phones {

/// Whether the user lets the agent show notifications. Raw values are the case names.
enum class NotificationPermission { notDetermined, granted, denied };

/// Where the phones feature's notices go: the connection notice of a phone, withdrawn by its serial, and the
/// notice that uploads a removed phone never got were kept in a folder. Main thread only.
class PhoneNotifying {
public:
    /// Called once, on the main thread, with the answer.
    using PermissionAnswer = std::function<void(NotificationPermission)>;

    PhoneNotifying() = default;
    virtual ~PhoneNotifying();
    PhoneNotifying(const PhoneNotifying&) = delete;
    PhoneNotifying& operator=(const PhoneNotifying&) = delete;

    /// Asks the user where the platform has a prompt, then answers as `permission`.
    virtual void requestPermission(PermissionAnswer answer) = 0;
    virtual void permission(PermissionAnswer answer) = 0;
    /// Shows `notice` for the phone; a notice already shown for the serial is replaced.
    virtual void post(phonescore::PhoneNotice notice, const QString& serial, const QString& deviceName) = 0;
    /// Takes the serial's connection notice away, shown or still on its way.
    virtual void withdraw(const QString& serial) = 0;
    /// A separate notice for each call, never withdrawn. `folder` is an absolute path; `inDownloads` says it lies in
    /// the user's Downloads folder (the notice then names only its last component).
    virtual void postUploadsPreserved(const QString& deviceName, const QString& folder, bool inDownloads) = 0;
};

}  // namespace qv::phones

template <>
struct qv::EnumTraits<qv::phones::NotificationPermission> {
    using T = qv::phones::NotificationPermission;
    static constexpr std::array<EnumEntry<T, std::string_view>, 3> entries{{
        {T::notDetermined, "notDetermined"},
        {T::granted, "granted"},
        {T::denied, "denied"},
    }};
};
