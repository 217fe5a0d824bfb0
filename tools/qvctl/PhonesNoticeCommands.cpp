// qvctl phones notices SCRIPT.json: the phones' notice center over the in-memory notifier and a manual timer
// service. Script: {"phones": [{"serial", "name", "kind": "android"|"iPhone"}...], "steps": [STEP...]} with steps
//   {"catalogReady": SERIAL, "fileCount": N}  {"accessRestriction": SERIAL, "restricted": BOOL}
//   {"catalogChanged": SERIAL}  {"removed": SERIAL}  {"unreadable": SERIAL, "problem": NAME}
//   {"connectionEnded": SERIAL}  {"reset": true}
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
#include "PhonesScriptPhones.h"
#include "QuorvelleCore/Foundation/JsonOrder.h"

namespace qvctl {

namespace {

using qv::phonescore::DeviceIdentity;

int phonesNotices(const QStringList& args)
{
    if (args.size() != 1 || args[0].startsWith(u"--"))
        return wrongLine();
    const auto script = readJsonFile(QStringLiteral("phones notices"), args[0]);
    if (!script)
        bad(QStringLiteral("notices: the script cannot be read"));
    const QJsonObject root = phonescript::object(*script, "script");
    const QHash<QString, DeviceIdentity> phones = phonescript::identities(root);
    if (!root.value(u"steps").isArray())
        bad(QStringLiteral("steps: a list"));

    auto notifier = std::make_shared<qv::phones::FakePhoneNotifier>();
    auto timers = std::make_shared<qv::phonescore::ManualSleeper>();
    qv::phones::PhoneNoticeCenter center(notifier, timers);
    int index = 0;
    for (const QJsonValue& v : root.value(u"steps").toArray()) {
        const QJsonObject step = phonescript::object(v, "step");
        const qsizetype before = notifier->calls().size();
        if (const auto event = phonescript::driverEvent(step)) {
            center.handle(phonescript::listedPhone(phones, step, event->key), event->event);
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
