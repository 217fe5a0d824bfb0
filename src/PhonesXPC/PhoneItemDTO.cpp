#include "PhonesXPC/PhoneItemDTO.h"

#include <QCborStreamReader>
#include <QCborValue>

namespace qv::phonesxpc {

namespace {

const QString kDtoId = QStringLiteral("id");
const QString kDtoParent = QStringLiteral("parentID");
const QString kDtoName = QStringLiteral("name");
const QString kDtoFolder = QStringLiteral("isFolder");
const QString kDtoSize = QStringLiteral("size");
const QString kDtoModified = QStringLiteral("modified");
const QString kDtoCreated = QStringLiteral("created");
const QString kDtoCapabilities = QStringLiteral("capabilities");

QString dtoWrongType(const QString& key, const char* wanted)
{
    return QStringLiteral("registro do aparelho: \"%1\" não é %2").arg(key, QLatin1StringView(wanted));
}

qv::Expected<QString, QString> dtoRequiredText(const QCborMap& map, const QString& key)
{
    const QCborValue v = map.value(key);
    if (v.isUndefined())
        return qv::Unexpected(QStringLiteral("registro do aparelho: falta \"%1\"").arg(key));
    if (!v.isString())
        return qv::Unexpected(dtoWrongType(key, "texto"));
    return v.toString();
}

// Missing is absent; a double is a date, or absent when no time point holds it; anything else refuses the record.
qv::Expected<std::optional<qv::WallClock::time_point>, QString> dtoDate(const QCborMap& map, const QString& key)
{
    const QCborValue v = map.value(key);
    if (v.isUndefined())
        return std::optional<qv::WallClock::time_point>();
    if (!v.isDouble())
        return qv::Unexpected(dtoWrongType(key, "uma data (double)"));
    return qv::fromReferenceSeconds(v.toDouble());
}

}  // namespace

PhoneItemDTO::PhoneItemDTO(QString id, QString parentID, QString name, bool isFolder, std::optional<qint64> size,
                           std::optional<qv::WallClock::time_point> modified,
                           std::optional<qv::WallClock::time_point> created, qint64 capabilitiesRawValue)
    : m_id(std::move(id)), m_parentID(std::move(parentID)), m_name(std::move(name)), m_isFolder(isFolder), m_size(size),
      m_modified(modified), m_created(created), m_capabilities(capabilitiesRawValue)
{
}

QCborMap PhoneItemDTO::toCbor() const
{
    QCborMap map;
    map.insert(kDtoId, m_id);
    map.insert(kDtoParent, m_parentID);
    map.insert(kDtoName, m_name);
    map.insert(kDtoFolder, m_isFolder);
    if (m_size)
        map.insert(kDtoSize, *m_size);
    if (m_modified)
        map.insert(kDtoModified, qv::toReferenceSeconds(*m_modified));
    if (m_created)
        map.insert(kDtoCreated, qv::toReferenceSeconds(*m_created));
    map.insert(kDtoCapabilities, m_capabilities);
    return map;
}

qv::Expected<PhoneItemDTO, QString> PhoneItemDTO::fromCbor(const QCborMap& map)
{
    auto id = dtoRequiredText(map, kDtoId);
    if (!id)
        return qv::Unexpected(id.error());
    auto parent = dtoRequiredText(map, kDtoParent);
    if (!parent)
        return qv::Unexpected(parent.error());
    auto name = dtoRequiredText(map, kDtoName);
    if (!name)
        return qv::Unexpected(name.error());

    bool isFolder = false;
    if (const QCborValue v = map.value(kDtoFolder); !v.isUndefined()) {
        if (!v.isBool())
            return qv::Unexpected(dtoWrongType(kDtoFolder, "um Bool"));
        isFolder = v.toBool();
    }
    std::optional<qint64> size;
    if (const QCborValue v = map.value(kDtoSize); !v.isUndefined()) {
        // A count past 2^63 arrives as a double and is refused with the other wrong types; a negative size would
        // wrap to a huge unsigned one where the file system takes it.
        if (!v.isInteger())
            return qv::Unexpected(dtoWrongType(kDtoSize, "um inteiro de 64 bits"));
        if (v.toInteger() < 0)
            return qv::Unexpected(QStringLiteral("registro do aparelho: \"size\" negativo (%1)").arg(v.toInteger()));
        size = v.toInteger();
    }
    auto modified = dtoDate(map, kDtoModified);
    if (!modified)
        return qv::Unexpected(modified.error());
    auto created = dtoDate(map, kDtoCreated);
    if (!created)
        return qv::Unexpected(created.error());
    qint64 capabilities = 0;
    if (const QCborValue v = map.value(kDtoCapabilities); !v.isUndefined()) {
        if (!v.isInteger())
            return qv::Unexpected(dtoWrongType(kDtoCapabilities, "um inteiro"));
        capabilities = v.toInteger();
    }
    return PhoneItemDTO(std::move(*id), std::move(*parent), std::move(*name), isFolder, size, *modified, *created,
                        capabilities);
}

qv::Expected<PhoneItemDTO, QString> PhoneItemDTO::fromCborBytes(const QByteArray& bytes)
{
    QCborStreamReader reader(bytes);
    const QCborValue value = QCborValue::fromCbor(reader);
    if (reader.lastError() != QCborError::NoError)
        return qv::Unexpected(
            QStringLiteral("registro do aparelho: CBOR inválido (%1)").arg(reader.lastError().toString()));
    if (reader.currentOffset() != bytes.size())
        return qv::Unexpected(QStringLiteral("registro do aparelho: bytes depois do mapa"));
    if (!value.isMap())
        return qv::Unexpected(QStringLiteral("registro do aparelho: não é um mapa"));
    return fromCbor(value.toMap());
}

QString PhoneItemDTO::description() const
{
    return QStringLiteral("PhoneItemDTO(%1, %2)")
        .arg(m_id, m_isFolder ? QStringLiteral("pasta") : QStringLiteral("arquivo"));
}

}  // namespace qv::phonesxpc
