// qvctl phones fp: the phone file-domain process's items, errors and pages, without a mount.
//   phones fp item JSON                                  the item made from a record
//   phones fp translate DOMAIN CODE [--item ID] [--message TEXT]   the error given to the system
//   phones fp pages COUNT [--token TOKEN]                the page of a working set of COUNT items
//   phones fp no-agent [LANGUAGE...]                     the no-agent error
#include <limits>

#include <QCborMap>
#include <QJsonObject>

#include "Commands.h"
#include "HandsetProvider/FileProviderErrors.h"
#include "HandsetProvider/NoAgent.h"
#include "HandsetProvider/PhoneEnumerator.h"
#include "HandsetProvider/PhoneItem.h"
#include "PhonesXPC/PhoneItemDTO.h"

namespace qvctl {

namespace {

using namespace qv::handsetprovider;

// The record as the contract reads it; dates are doubles there, so a whole number of seconds is one too.
int phonesFpItem(const QStringList& args)
{
    if (args.size() != 1)
        return wrongLine();
    const QJsonValue json = parsed(args[0]);
    if (!json.isObject())
        bad(QStringLiteral("fp item: the record must be a JSON object"));
    QCborMap map = QCborMap::fromJsonObject(json.toObject());
    for (const QString& key : {QStringLiteral("modified"), QStringLiteral("created")}) {
        const QCborValue v = map.value(key);
        if (v.isInteger())
            map.insert(key, QCborValue(double(v.toInteger())));
    }
    const auto record = qv::phonesxpc::PhoneItemDTO::fromCbor(map);
    if (!record)
        bad(QStringLiteral("fp item: ") + record.error());
    const PhoneItem item(*record);
    const QStringList capabilities = capabilityNames(item.capabilities());
    out(QStringLiteral("filename: ") + item.filename());
    out(QStringLiteral("contentType: ") + item.contentType());
    out(QStringLiteral("capabilities: ") + (capabilities.isEmpty() ? QStringLiteral("none") : capabilities.join(u' ')));
    out(QStringLiteral("content: ") + QString::fromUtf8(item.itemVersion().content));
    out(QStringLiteral("metadata: ") + QString::fromLatin1(item.itemVersion().metadata.toHex()));
    return 0;
}

int phonesFpTranslate(const QStringList& line)
{
    QStringList args = line;
    const auto item = takeOption(args, "--item");
    const auto message = takeOption(args, "--message");
    if (args.size() != 2)
        return wrongLine();
    const qint64 code =
        integerArgument(args[1], std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(), "the code");
    const ProviderError translated =
        FileProviderErrors::translate(qv::SuiteError{args[0], code, message.value_or(QString())}, item);
    out(translated.error.domain + u' ' + QString::number(translated.error.code));
    return 0;
}

int phonesFpPages(const QStringList& line)
{
    QStringList args = line;
    const auto token = takeOption(args, "--token");
    if (args.size() != 1)
        return wrongLine();
    const qint64 count = integerArgument(args[0], 0, std::numeric_limits<qint32>::max(), "the count");
    const qsizetype offset = token ? PhoneEnumerator::offset(token->toUtf8()) : 0;
    const PhoneEnumerator::PageCut page = PhoneEnumerator::cut(count, offset);
    const QString next = page.next ? QString::fromUtf8(*page.next) : QStringLiteral("none");
    if (page.end == page.start)
        out(QStringLiteral("empty ") + next);
    else
        out(QStringLiteral("%1 %2 ").arg(page.start).arg(page.end - 1) + next);
    return 0;
}

int phonesFpNoAgent(const QStringList& args)
{
    const qv::SuiteError error = NoAgent::error(args);
    out(error.domain + u' ' + QString::number(error.code) + u' ' + error.message);
    return 0;
}

const Verb kPhonesExtensionVerbs[] = {
    {"fp item", "JSON   the file-domain item of a record: name, type, capabilities, versions", phonesFpItem},
    {"fp translate", "DOMAIN CODE [--item ID] [--message TEXT]   the error given to the system: domain and code",
     phonesFpTranslate},
    {"fp pages",
     "COUNT [--token TOKEN]   the working-set page delivered (first and last index, or \"empty\") and "
     "the next token or \"none\"",
     phonesFpPages},
    {"fp no-agent", "[LANGUAGE...]   the no-agent error's domain, code and message", phonesFpNoAgent},
};

}  // namespace

VerbTable phonesExtensionVerbs()
{
    return kPhonesExtensionVerbs;
}

}  // namespace qvctl
