#include "Phones/IdentityStore.h"

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QJsonDocument>

#include "Phones/PhonesFiles.h"
#include "QuorvelleCore/Foundation/CharacterBoundaries.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/Log.h"
#include "QuorvelleCore/Foundation/Sha256.h"
#include "QuorvelleCore/Satellites/SatelliteLocations.h"

namespace qv::phones {

namespace {

// The stem as it was before stems had a length limit: files stored under a long one are still read.
QString storeUncutStem(const QString& serial)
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

}  // namespace

QString IdentityStore::defaultDirectory()
{
    return SatelliteLocations::dataHome() + QStringLiteral("/Quorvelle/Phones");
}

QString IdentityStore::fileStem(const QString& serial)
{
    const QString stem = storeUncutStem(serial);
    if (FileNameCodec::encode(stem).size() <= kMaxStemBytes)
        return stem;
    // Two serials that share their first bytes must not share a file: the hash of the whole serial tells them apart.
    const QString tail = u'-' + Sha256::hex(serial.toUtf8()).left(32);
    const qsizetype room = kMaxStemBytes - FileNameCodec::encode(tail).size();
    const CharacterBoundaries boundaries(stem);
    qsizetype end = boundaries.floor(stem.size());
    while (end > 0 && FileNameCodec::encode(QStringView(stem).left(end)).size() > room)
        end = boundaries.preceding(end);
    return stem.left(end) + tail;
}

QString IdentityStore::filePath(const QString& serial) const
{
    return m_directory + u'/' + fileStem(serial) + QStringLiteral(".json");
}

phonescore::ItemIdentityTable IdentityStore::load(const QString& serial) const
{
    const QString path = filePath(serial);
    const QString uncut = m_directory + u'/' + storeUncutStem(serial) + QStringLiteral(".json");
    struct stat st {};
    if (uncut != path && ::lstat(FileNameCodec::encode(path).constData(), &st) != 0 && errno == ENOENT)
        return loadFile(uncut);
    return loadFile(path);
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
