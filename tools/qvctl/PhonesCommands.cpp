// qvctl phones: the phones core from outside.
//   phones names validate NAME [--sibling NAME]...   "ok", "invalidName" or "nameCollision"
//   phones error CASE|CODE                           {"case":…,"code":…,"domain":…,"description":…}
//   phones error --ptp CODE                          the case of a PTP response code (decimal or 0x hex)
//   phones capabilities KIND                         the raw value of the family's capability set
//   (codec, plan and partial-read: PhonesWireCommands.cpp; thumbs: PhonesThumbnailCommands.cpp;
//   stem, ids, planner, notices-memory and mtp-folders: PhonesStoreCommands.cpp; catalog and fake-driver:
//   PhonesDeviceCommands.cpp; dto and error-code:
//   PhonesContractCommands.cpp; backend: PhonesBackendCommands.cpp; watch: PhonesWatchCommands.cpp; service and
//   rescue: PhonesServiceCommands.cpp)
// A malformed command line exits 2; a value that names nothing (an unknown case, code or kind) exits 1.
#include <limits>

#include <QJsonObject>

#include "Commands.h"
#include "PhonesCore/NameRules.h"
#include "PhonesCore/PhoneCapabilities.h"
#include "PhonesCore/PhoneError.h"
#include "QuorvelleCore/Foundation/JsonOrder.h"

namespace qvctl {

namespace {

int phonesNames(const QStringList& args)
{
    if (args.size() < 2 || args[0] != u"validate" || args.size() % 2 != 0)
        return wrongLine();
    QStringList siblings;
    for (qsizetype i = 2; i < args.size(); i += 2) {
        if (args[i] != u"--sibling")
            return wrongLine();
        siblings.append(args[i + 1]);
    }
    const auto checked = qv::phonescore::NameRules::validate(args[1], siblings);
    out(checked ? QStringLiteral("ok") : qv::rawString(checked.error()));
    return 0;
}

// Decimal, or hexadecimal after "0x"; none for anything else or a value outside [min, max].
std::optional<qint64> phonesInteger(const QString& text, qint64 min, qint64 max)
{
    bool ok = false;
    const bool hex = text.startsWith(u"0x", Qt::CaseInsensitive);
    const qint64 value = hex ? text.sliced(2).toLongLong(&ok, 16) : text.toLongLong(&ok, 10);
    if (!ok || (hex && text.size() == 2) || value < min || value > max)
        return std::nullopt;
    return value;
}

int phonesError(const QStringList& args)
{
    using qv::phonescore::PhoneError;
    if (args.size() == 2 && args[0] == u"--ptp") {
        const auto code = phonesInteger(args[1], 0, 0xFFFF);
        if (!code) {
            err(QStringLiteral("qvctl phones error --ptp: \"%1\" is no 16-bit response code").arg(args[1]));
            return 1;
        }
        out(qv::rawString(qv::phonescore::phoneErrorFromPTPResponse(quint16(*code))));
        return 0;
    }
    if (args.size() != 1 || args[0].startsWith(u"--"))
        return wrongLine();
    std::optional<PhoneError> error = qv::enumFromString<PhoneError>(args[0]);
    if (!error) {
        if (const auto code =
                phonesInteger(args[0], std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()))
            error = qv::phonescore::phoneErrorFromCode(*code);
    }
    if (!error) {
        err(QStringLiteral("qvctl phones error: \"%1\" is no case name and no code from 0 to 9").arg(args[0]));
        return 1;
    }
    const qv::SuiteError record = qv::phonescore::nsError(*error);
    printJson(qv::json::orderedObject({{QStringLiteral("case"), qv::rawString(*error)},
                                       {QStringLiteral("code"), record.code},
                                       {QStringLiteral("domain"), record.domain},
                                       {QStringLiteral("description"), record.message}}));
    return 0;
}

int phonesCapabilities(const QStringList& args)
{
    if (args.size() != 1)
        return wrongLine();
    const auto kind = qv::enumFromString<qv::phonescore::PhoneKind>(args[0]);
    if (!kind) {
        err(QStringLiteral("qvctl phones capabilities: \"%1\" is neither \"android\" nor \"iPhone\"").arg(args[0]));
        return 1;
    }
    out(QString::number(qv::phonescore::PhoneCapabilities::of(*kind).signedRawValue()));
    return 0;
}

}  // namespace

namespace {

const Verb kPhonesVerbs[] = {
    {"names", "validate NAME [--sibling NAME]...   the phone name rules' answer", phonesNames},
    {"error", "CASE|CODE | --ptp CODE   a phone error's record", phonesError},
    {"capabilities", "KIND   the capability set of android or iPhone", phonesCapabilities},
};

}  // namespace

Subcommand phonesSubcommand()
{
    return {"phones",
            "the phones core's names, errors, capability sets, PTP/MTP wire and transfer planning; the device "
            "catalogue, the in-memory camera driver and what the phones keep on disk",
            {kPhonesVerbs, phonesWireVerbs(), phonesThumbnailVerbs(), phonesStoreVerbs(), phonesDeviceVerbs(), phonesContractVerbs(),
             phonesBackendVerbs(), phonesWatchVerbs(), phonesServiceVerbs(), phonesExtensionVerbs(),
             phonesMountThumbnailVerbs(), phonesMountVerbs(), phonesNoticeVerbs(), phonesDomainVerbs(),
             phonesCoordinatorVerbs()},
            []() -> QString { return phonesDeviceHelp() + u'\n' + phonesBackendHelp() + u'\n' + phonesServiceHelp() + u'\n' +
                                   phonesMountHelp() + u'\n' + phonesCoordinatorHelp(); }};
}

}  // namespace qvctl
