#include "NotesApp/VisibleControls.h"

#include <QGlyphRun>
#include <QHash>
#include <QRawFont>
#include <QTextLayout>

namespace qv::notesapp::VisibleControls {

namespace {

constexpr char16_t kPictures = 0x2400;
constexpr char16_t kDeletePicture = 0x2421;
constexpr char16_t kNewlinePicture = 0x2424;

bool isPicture(char16_t c)
{
    return (c >= kPictures && c < kPictures + 0x20) || c == kDeletePicture || c == kNewlinePicture;
}

QString caretNotation(char16_t picture)
{
    if (picture == kDeletePicture)
        return QStringLiteral("^?");
    if (picture == kNewlinePicture)
        return QStringLiteral("^J");
    return QStringLiteral("^") + QChar(char16_t(picture - kPictures + 0x40));
}

}  // namespace

bool hasGlyph(const QFont& font, char32_t character)
{
    static QHash<std::pair<QString, char32_t>, bool> known;
    const std::pair key{font.key(), character};
    if (const auto it = known.constFind(key); it != known.constEnd())
        return *it;
    // Laid out as a label would: the runs name the fonts that fallback chose.
    QTextLayout layout(QString::fromUcs4(&character, 1), font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    bool has = !runs.isEmpty();
    for (const QGlyphRun& run : runs) {
        has = has && run.rawFont().supportsCharacter(character);
        for (const quint32 glyph : run.glyphIndexes())
            has = has && glyph != 0;
    }
    known.insert(key, has);
    return has;
}

QString drawable(const QString& text, const QFont& font)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (isPicture(c.unicode()) && !hasGlyph(font, c.unicode()))
            out += caretNotation(c.unicode());
        else
            out += c;
    }
    return out;
}

}  // namespace qv::notesapp::VisibleControls
