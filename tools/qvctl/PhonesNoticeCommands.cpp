// qvctl phones notices SCRIPT.json: the phones' notice center over the in-memory notifier and a manual timer
// service. Script: {"phones": [{"serial", "name", "kind": "android"|"iPhone"}...], "steps": [STEP...]} with steps
//   {"catalogReady": SERIAL, "fileCount": N}  {"accessRestriction": SERIAL, "restricted": BOOL}
//   {"catalogChanged": SERIAL}  {"removed": SERIAL}  {"connectionEnded": SERIAL}  {"reset": true}
//   {"fire": true} (every pending timer runs as elapsed)
// Each step prints {"step", "calls": [the notifier's calls during the step], "posted": [SERIAL...],
// "pendingChecks": N}.
#include <QJsonArray>
#include <QJsonObject>

#include "Commands.h"
#include "Phones/FakePhoneNotifier.h"
#include "Phones/PhoneNoticeCenter.h"
#include "PhonesCore/Sleeper.h"
#include "PhonesScriptJson.h"
#include "QuorvelleCore/Foundation/JsonOrder.h"

namespace qvctl {

namespace {

using qv::phones::ICCameraDriver;
using qv::phonescore::DeviceIdentity;

const DeviceIdentity& ntPhone(const QHash<QString, DeviceIdentity>& phones, const QJsonObject& step, const char* key)
{
    const QString serial = phonescript::text(step, key);
    const auto found = phones.constFind(serial);
    if (found == phones.cend())
        bad(QStringLiteral("%1: \"%2\" is not among the script's phones").arg(QLatin1String(key), serial));
    return *found;
}

int phonesNotices(const QStringList& args)
{
    if (args.size() != 1 || args[0].startsWith(u"--"))
        return wrongLine();
    const auto script = readJsonFile(QStringLiteral("phones notices"), args[0]);
    if (!script)
        bad(QStringLiteral("notices: the script cannot be read"));
    const QJsonObject root = phonescript::object(*script, "script");
    QHash<QString, DeviceIdentity> phones;
    for (const QJsonValue& v : root.value(u"phones").toArray()) {
        const auto identity = DeviceIdentity::fromJson(phonescript::object(v, "phone"));
        if (!identity)
            bad(QStringLiteral("phones: each needs \"serial\", \"name\" and \"kind\" (\"android\" or \"iPhone\")"));
        phones.insert(identity->serial, *identity);
    }
    if (!root.value(u"steps").isArray())
        bad(QStringLiteral("steps: a list"));

    auto notifier = std::make_shared<qv::phones::FakePhoneNotifier>();
    auto timers = std::make_shared<qv::phonescore::ManualSleeper>();
    qv::phones::PhoneNoticeCenter center(notifier, timers);
    int index = 0;
    for (const QJsonValue& v : root.value(u"steps").toArray()) {
        const QJsonObject step = phonescript::object(v, "step");
        const qsizetype before = notifier->calls().size();
        if (step.contains(u"catalogReady")) {
            const auto count = phonescript::unsignedNumber(step.value(u"fileCount"), 0x7FFFFFFF, "fileCount");
            center.handle(ntPhone(phones, step, "catalogReady"), ICCameraDriver::CatalogReady{qsizetype(count)});
        } else if (step.contains(u"accessRestriction")) {
            center.handle(ntPhone(phones, step, "accessRestriction"),
                          ICCameraDriver::AccessRestriction{phonescript::boolean(step, "restricted", true)});
        } else if (step.contains(u"catalogChanged")) {
            center.handle(ntPhone(phones, step, "catalogChanged"), ICCameraDriver::CatalogChanged{});
        } else if (step.contains(u"removed")) {
            center.handle(ntPhone(phones, step, "removed"), ICCameraDriver::Removed{});
        } else if (step.contains(u"connectionEnded")) {
            center.connectionEnded(phonescript::text(step, "connectionEnded"));
        } else if (step.contains(u"reset")) {
            center.reset();
        } else if (step.contains(u"fire")) {
            timers->fireAll();
        } else {
            bad(QStringLiteral("step %1: catalogReady, accessRestriction, catalogChanged, removed, connectionEnded, "
                               "reset or fire")
                    .arg(index));
        }
        QJsonArray calls;
        for (qsizetype i = before; i < notifier->calls().size(); ++i)
            calls.append(qv::phones::FakePhoneNotifier::toJson(notifier->calls().at(i)));
        printJson(qv::json::orderedObject({{u"step"_qs, index++},
                                           {u"calls"_qs, calls},
                                           {u"posted"_qs, QJsonArray::fromStringList(center.postedSerials())},
                                           {u"pendingChecks"_qs, center.pendingChecks()}}));
    }
    return 0;
}

const Verb kPhonesNoticeVerbs[] = {
    {"notices",
     "SCRIPT.json   the notice center over the in-memory notifier and manual timers: one JSON line of the "
     "notifier's calls per step (format in tools/qvctl/PhonesNoticeCommands.cpp)",
     phonesNotices},
};

}  // namespace

VerbTable phonesNoticeVerbs()
{
    return kPhonesNoticeVerbs;
}

}  // namespace qvctl
