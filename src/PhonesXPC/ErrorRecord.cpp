#include "PhonesXPC/ErrorRecord.h"

#include <QCborValue>

namespace qv::phonesxpc {

qv::SuiteError userCancelledError()
{
    return {QString::fromLatin1(kCocoaErrorDomain.data(), qsizetype(kCocoaErrorDomain.size())), kUserCancelledCode,
            QStringLiteral("cancelado")};
}

QCborMap errorToCbor(const qv::SuiteError& error)
{
    QCborMap map;
    map.insert(QStringLiteral("domain"), error.domain);
    map.insert(QStringLiteral("code"), error.code);
    map.insert(QStringLiteral("description"), error.message);
    return map;
}

qv::Expected<qv::SuiteError, QString> errorFromCbor(const QCborMap& map)
{
    const QCborValue domain = map.value(QStringLiteral("domain"));
    const QCborValue code = map.value(QStringLiteral("code"));
    const QCborValue description = map.value(QStringLiteral("description"));
    if (!domain.isString())
        return qv::Unexpected(QStringLiteral("erro: \"domain\" ausente ou não textual"));
    if (!code.isInteger())
        return qv::Unexpected(QStringLiteral("erro: \"code\" ausente ou não inteiro de 64 bits"));
    if (!description.isUndefined() && !description.isString())
        return qv::Unexpected(QStringLiteral("erro: \"description\" não textual"));
    return qv::SuiteError{domain.toString(), code.toInteger(), description.toString()};
}

}  // namespace qv::phonesxpc
