#include "Phones/MTPFolderMemory.h"

#include <algorithm>

#include <QJsonArray>
#include <QJsonDocument>

#include "Phones/IdentityStore.h"
#include "Phones/PhonesFiles.h"
#include "QuorvelleCore/Foundation/Log.h"

namespace qv::phones {

QString MTPFolderMemory::filePath() const
{
    return m_directory + u'/' + IdentityStore::fileStem(m_serial) + QStringLiteral(".mtp-folders.json");
}

QList<phonescore::PhonePath> MTPFolderMemory::folders() const
{
    const auto bytes = PhonesFiles::read(filePath());
    if (!bytes)
        return {};
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return {};
    QList<phonescore::PhonePath> paths;
    const QJsonArray array = document.array();
    paths.reserve(array.size());
    for (const QJsonValue& value : array) {
        auto path = phonescore::PhonePath::fromJson(value);
        if (!path)
            return {};
        paths.append(std::move(*path));
    }
    return paths;
}

bool MTPFolderMemory::save(const QSet<phonescore::PhonePath>& paths) const
{
    QList<phonescore::PhonePath> sorted(paths.cbegin(), paths.cend());
    std::sort(sorted.begin(), sorted.end(), [](const phonescore::PhonePath& a, const phonescore::PhonePath& b) {
        return a.depth() != b.depth() ? a.depth() < b.depth() : a < b;
    });
    QJsonArray array;
    for (const phonescore::PhonePath& path : std::as_const(sorted))
        array.append(path.toJson());
    if (!PhonesFiles::writeAtomically(m_directory, filePath(), QJsonDocument(array).toJson(QJsonDocument::Compact))) {
        qCCritical(lcPhones).noquote() << QStringLiteral("não foi possível guardar as pastas listadas pelo MTP");
        return false;
    }
    return true;
}

}  // namespace qv::phones
