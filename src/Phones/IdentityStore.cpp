#include "Phones/IdentityStore.h"

#include <unistd.h>

#include <QDir>
#include <QJsonDocument>

#include "Phones/PhonesFiles.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/Log.h"
#include "QuorvelleCore/Satellites/SatelliteLocations.h"

namespace qv::phones {

QString IdentityStore::defaultDirectory()
{
    return SatelliteLocations::dataHome() + QStringLiteral("/Quorvelle/Phones");
}

QString IdentityStore::fileStem(const QString& serial)
{
    QString stem = serial;
    for (QChar& c : stem) {
        if (c == u'/' || c == u':' || c == QChar(0))
            c = u'_';
    }
    if (stem.isEmpty() || stem.startsWith(u'.'))
        stem.prepend(u'_');
    return stem;
}

QString IdentityStore::filePath(const QString& serial) const
{
    return m_directory + u'/' + fileStem(serial) + QStringLiteral(".json");
}

phonescore::ItemIdentityTable IdentityStore::load(const QString& serial) const
{
    return loadFile(filePath(serial));
}

phonescore::ItemIdentityTable IdentityStore::loadFile(const QString& path)
{
    const auto bytes = PhonesFiles::read(path);
    if (!bytes)
        return {};
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
    auto table = error.error == QJsonParseError::NoError
                     ? phonescore::ItemIdentityTable::fromJson(document.isObject() ? QJsonValue(document.object())
                                                                                   : QJsonValue())
                     : json::Decoded<phonescore::ItemIdentityTable>(Unexpected(json::DecodeError{error.errorString()}));
    if (!table) {
        qCCritical(lcPhones).noquote() << QStringLiteral("tabela de identificadores ilegível; recomeçando do zero");
        return {};
    }
    return std::move(*table);
}

Expected<void, QString> IdentityStore::save(const phonescore::ItemIdentityTable& table, const QString& serial) const
{
    return PhonesFiles::writeAtomically(m_directory, filePath(serial),
                                        QJsonDocument(table.toJson()).toJson(QJsonDocument::Compact));
}

void IdentityStore::remove(const QString& serial) const
{
    ::unlink(FileNameCodec::encode(filePath(serial)).constData());
}

}  // namespace qv::phones
