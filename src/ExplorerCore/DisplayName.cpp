#include "ExplorerCore/DisplayName.h"

#include <unicode/uchar.h>

#include "ExplorerCore/NameValidator.h"
#include "QuorvelleCore/Foundation/CharacterBoundaries.h"
#include "QuorvelleCore/Foundation/ControlPictures.h"

namespace qv::explorer {

namespace {

bool removed(char32_t c)
{
    if (c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85 || c == 0x2028 || c == 0x2029)
        return true;
    const auto type = u_charType(UChar32(c));
    return type == U_CONTROL_CHAR || type == U_FORMAT_CHAR
           || u_hasBinaryProperty(UChar32(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

}  // namespace

QString DisplayName::text(const FileEntry& entry, bool showsExtensions)
{
    if (entry.isDirectory && !entry.isPackage)
        return entry.displayName;
    if (showsExtensions)
        return entry.name;
    const qsizetype dot = entry.name.lastIndexOf(u'.');
    if (dot <= 0)
        return entry.name;
    return entry.name.left(dot);
}

QString DisplayName::sanitized(const QString& text, int limit)
{
    QString kept;
    kept.reserve(text.size());
    for (const char32_t c : text.toUcs4())
        if (!removed(c))
            kept.append(QString::fromUcs4(&c, 1));
    if (limit <= 1)
        return kept;
    const CharacterBoundaries characters(kept);
    if (characters.count(0, kept.size()) <= limit)
        return kept;
    return kept.left(characters.advance(0, limit - 1)) + QChar(0x2026);
}

QString DisplayName::onOneLine(const QString& text)
{
    return ControlPictures::onOneLine(text);
}

}  // namespace qv::explorer
