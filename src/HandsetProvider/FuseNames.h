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

/// "/" shows as "∕" and NUL as "␀"; ".", "..", names past 255 bytes and names that repeat in the folder get
/// " (ID)" before their extension, a long one cut at whole characters to fit. One entry per input, in order.
std::vector<QByteArray> entries(const std::vector<Named>& items);

/// The name with " (ID)" before its extension, the stem cut at whole characters so that the bytes fit.
QByteArray withIdentifier(const QString& name, const QString& identifier);

}  // namespace FuseNames

}  // namespace qv::handsetprovider
