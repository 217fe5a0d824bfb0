#pragma once

// The phones of the phones verbs' scripts, their driver events and the uploads they confirmed: read from steps and
// printed back in the same forms. A step that names a phone the script does not list is a wrong line (`bad`).

#include <algorithm>
#include <optional>

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include "BadInput.h"
#include "Phones/ICCameraDriver.h"
#include "Phones/PreservedUploads.h"
#include "PhonesCore/DeviceIdentity.h"
#include "PhonesScriptJson.h"
#include "QuorvelleCore/Foundation/JsonOrder.h"

namespace qvctl::phonescript {

/// The script's "phones", each {"serial", "name", "kind": "android"|"iPhone"}, by serial.
inline QHash<QString, qv::phonescore::DeviceIdentity> identities(const QJsonObject& root)
{
    QHash<QString, qv::phonescore::DeviceIdentity> phones;
    for (const QJsonValue& v : root.value(u"phones").toArray()) {
        const auto identity = qv::phonescore::DeviceIdentity::fromJson(object(v, "phone"));
        if (!identity)
            bad(QStringLiteral("phones: each needs \"serial\", \"name\" and \"kind\" (\"android\" or \"iPhone\")"));
        phones.insert(identity->serial, *identity);
    }
    return phones;
}

/// The phone whose serial a step gives under `key`.
inline const qv::phonescore::DeviceIdentity& listedPhone(const QHash<QString, qv::phonescore::DeviceIdentity>& phones,
                                                         const QJsonObject& step, const char* key)
{
    const QString serial = text(step, key);
    const auto found = phones.constFind(serial);
    if (found == phones.cend())
        bad(QStringLiteral("%1: \"%2\" is not among the script's phones").arg(QLatin1String(key), serial));
    return *found;
}

struct DriverEventStep {
    /// The step's key, which gives the serial.
    const char* key;
    qv::phones::ICCameraDriver::Event event;
};

/// {"catalogReady": SERIAL, "fileCount": N}, {"accessRestriction": SERIAL, "restricted"?: BOOL (true)},
/// {"catalogChanged": SERIAL}, {"removed": SERIAL} or {"unreadable": SERIAL, "problem": "permission" | "busy" |
/// "chargeOnly" | "unreadable"}; none for any other step.
inline std::optional<DriverEventStep> driverEvent(const QJsonObject& step)
{
    using qv::phones::ICCameraDriver;
    if (step.contains(u"catalogReady")) {
        const auto count = unsignedNumber(step.value(u"fileCount"), 0x7FFFFFFF, "fileCount");
        return DriverEventStep{"catalogReady", ICCameraDriver::CatalogReady{qsizetype(count)}};
    }
    if (step.contains(u"accessRestriction"))
        return DriverEventStep{"accessRestriction",
                               ICCameraDriver::AccessRestriction{boolean(step, "restricted", true)}};
    if (step.contains(u"catalogChanged"))
        return DriverEventStep{"catalogChanged", ICCameraDriver::CatalogChanged{}};
    if (step.contains(u"removed"))
        return DriverEventStep{"removed", ICCameraDriver::Removed{}};
    if (step.contains(u"unreadable")) {
        const QString name = step.value(u"problem").toString();
        const auto problem = qv::enumFromString<qv::phonescore::PhoneAccessProblem>(name);
        if (!problem)
            bad(QStringLiteral("\"problem\": \"%1\" is no problem of a phone's device").arg(name));
        return DriverEventStep{"unreadable", ICCameraDriver::Unreadable{*problem}};
    }
    return std::nullopt;
}

/// The event as its step gives it, the serial first: {"catalogReady": SERIAL, "fileCount": N} and so on.
inline QJsonObject driverEventJson(const QString& serial, const qv::phones::ICCameraDriver::Event& event)
{
    using qv::phones::ICCameraDriver;
    if (const auto* ready = std::get_if<ICCameraDriver::CatalogReady>(&event))
        return qv::json::orderedObject({{u"catalogReady"_qs, serial}, {u"fileCount"_qs, qint64(ready->fileCount)}});
    if (const auto* restriction = std::get_if<ICCameraDriver::AccessRestriction>(&event))
        return qv::json::orderedObject(
            {{u"accessRestriction"_qs, serial}, {u"restricted"_qs, restriction->restricted}});
    if (std::holds_alternative<ICCameraDriver::CatalogChanged>(event))
        return qv::json::orderedObject({{u"catalogChanged"_qs, serial}});
    if (const auto* unreadable = std::get_if<ICCameraDriver::Unreadable>(&event))
        return qv::json::orderedObject(
            {{u"unreadable"_qs, serial}, {u"problem"_qs, qv::rawString(unreadable->problem)}});
    return qv::json::orderedObject({{u"removed"_qs, serial}});
}

/// Uploads a phone confirmed, by path: [{"path": [NAME...], "size", "sha256": HEX}...].
inline QJsonArray confirmations(const QSet<qv::phones::PreservedUploads::FileOnDevice>& files)
{
    QList<qv::phones::PreservedUploads::FileOnDevice> sorted(files.begin(), files.end());
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
    QJsonArray list;
    for (const auto& f : sorted)
        list.append(qv::json::orderedObject({{u"path"_qs, QJsonArray::fromStringList(f.path)},
                                             {u"size"_qs, f.size},
                                             {u"sha256"_qs, QString::fromLatin1(f.sha256.toHex())}}));
    return list;
}

}  // namespace qvctl::phonescript
