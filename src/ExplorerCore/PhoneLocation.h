#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "QuorvelleCore/System/ConnectedPhone.h"

namespace qv::explorer {

/// Whether a path lies in a phone's folder: some component "Quorvelle-<name>" directly after the components
/// "quorvelle" and "phones" (the phones folder in the runtime folder). Pure tests of the normalized path: no
/// disk access and no comparison with the runtime folder, so a path in another session's folder counts too.
class PhoneLocation final {
public:
    PhoneLocation() = delete;

    static bool isInsidePhone(const QString& path);
    /// "phone:" and the first such component; none outside a phone.
    static std::optional<QString> volumeIdentifier(const QString& path);
    /// The phone's folder (the mount root) of a path inside a phone, and the rest of the path below it; none
    /// outside a phone.
    struct Split {
        QString root;
        QString relative;
    };
    static std::optional<Split> split(const QString& path);
    /// A storage's folder: exactly one component below the phone's folder.
    static bool isStorageRoot(const QString& path);
    /// The free bytes of the storage holding the path: the first phone whose folder holds it, then that phone's
    /// storage named by the next component. None when no phone or storage matches or the phone did not say.
    static std::optional<quint64> freeSpace(const QString& path, const QList<ConnectedPhone>& phones);
};

}  // namespace qv::explorer
