#pragma once

#include <vector>

#include <QByteArray>
#include <QString>

namespace qv::handsetprovider {

/// The entries a folder of a phone shows in a mount: every phone name becomes a name the kernel accepts, distinct
/// within the folder.
namespace FuseNames {

inline constexpr qsizetype kMaxNameBytes = 255;

struct Named {
    QString name;
    QString identifier;
};

/// "/" shows as "∕" and NUL as "␀"; ".", ".." and names past 255 bytes get " (ID)" before their extension, a long
/// one cut at whole characters to fit. Of the items that would show one name, the one whose identifier was given
/// first (the lowest "oN") keeps it and the others get the suffix, so the names do not change with the order of a
/// listing. One entry per input, in order.
std::vector<QByteArray> entries(const std::vector<Named>& items);

/// The name with " (ID)" before its extension, the stem cut at whole characters so that the bytes fit.
QByteArray withIdentifier(const QString& name, const QString& identifier);

/// Why a name given in the mount cannot become a phone's name, as the errno that says it: ENAMETOOLONG past 255
/// bytes or past the 254 UTF-16 units a phone stores, EINVAL for a name the phone's rules refuse (bytes that are
/// not UTF-8, a control character, a forbidden character, a final full stop or space); 0 for a name it can take.
int refusal(const QByteArray& name);

}  // namespace FuseNames

}  // namespace qv::handsetprovider
