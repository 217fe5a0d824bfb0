#include "ExplorerCore/KindText.h"

#include <unicode/ustring.h>

#include <QMimeDatabase>

#include "QuorvelleCore/Foundation/CharacterBoundaries.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::explorer {

KindText::Labels::Labels()
    : folder(L::string(QStringLiteral("explorer.kind.folder"))), file(L::string(QStringLiteral("explorer.kind.file")))
{
}

QString KindText::text(const FileEntry& entry, const QLocale& locale, const Labels& labels)
{
    if (entry.isDirectory && !entry.isPackage)
        return labels.folder;
    if (const auto description = systemDescription(entry.contentType, entry.isAlias))
        return capitalizingFirstLetter(*description, locale);
    return labels.file;
}

std::optional<QString> KindText::systemDescription(const std::optional<QString>& contentType, bool isAlias)
{
    if (contentType) {
        const QMimeType type = QMimeDatabase().mimeTypeForName(*contentType);
        if (type.isValid() && !type.comment().trimmed().isEmpty())
            return type.comment();
    }
    if (isAlias)
        return L::string(QString::fromLatin1(aliasKey));
    return std::nullopt;
}

QString KindText::capitalizingFirstLetter(const QString& text, const QLocale& locale)
{
    if (text.isEmpty())
        return text;
    const CharacterBoundaries characters(text);
    const qsizetype end = characters.following(0);
    const QByteArray id = locale.name().toLatin1();
    // A full case mapping may grow (ß becomes SS): room for three times the character.
    QString upper(end * 3 + 4, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length =
        u_strToUpper(reinterpret_cast<UChar*>(upper.data()), int32_t(upper.size()),
                     reinterpret_cast<const UChar*>(text.constData()), int32_t(end), id.constData(), &status);
    if (U_FAILURE(status) || length > upper.size())
        return text;
    upper.truncate(length);
    return upper + text.mid(end);
}

}  // namespace qv::explorer
