#include "ExplorerCore/NameValidator.h"

#include <QUuid>

#include "QuorvelleCore/Foundation/CharacterBoundaries.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::explorer {

namespace {

bool isDotCharacter(const QString& text, qsizetype start, qsizetype end)
{
    return end - start == 1 && text[start] == u'.';
}

// The text cut by whole characters from its end until it fits `budget` UTF-8 bytes.
QString cutToBytes(const QString& text, qsizetype budget)
{
    if (NameValidator::utf8Length(text) <= budget)
        return text;
    const CharacterBoundaries characters(text);
    qsizetype end = text.size();
    while (end > 0 && QStringView(text).first(end).toUtf8().size() > budget)
        end = characters.preceding(end);
    return text.left(end);
}

}  // namespace

qsizetype NameValidator::utf8Length(const QString& text)
{
    return QStringView(text).toUtf8().size();
}

std::optional<NameError> NameValidator::validate(const QString& name)
{
    if (name.trimmed().isEmpty())
        return NameError::empty;
    if (name.contains(u'/'))
        return NameError::containsSlash;
    if (name.contains(QChar(0)))
        return NameError::containsNull;
    if (name == u"." || name == u"..")
        return NameError::reserved;
    if (utf8Length(name) > maxNameBytes)
        return NameError::tooLong;
    return std::nullopt;
}

NameValidator::Split NameValidator::splitExtension(const QString& name)
{
    const CharacterBoundaries characters(name);
    qsizetype restStart = 0;
    if (name.size() > 0 && isDotCharacter(name, 0, characters.following(0)))
        restStart = characters.following(0);
    std::optional<qsizetype> lastDot;
    for (qsizetype at = restStart; at < name.size();) {
        const qsizetype next = characters.following(at);
        if (isDotCharacter(name, at, next))
            lastDot = at;
        at = next;
    }
    if (!lastDot || *lastDot == restStart || *lastDot + 1 == name.size())
        return Split{name, QString()};
    return Split{name.left(*lastDot), name.mid(*lastDot + 1)};
}

QString NameValidator::candidate(const QString& name, const QString& suffix)
{
    const Split split = splitExtension(name);
    QString tail = QStringLiteral(" (") + suffix + u')';
    if (!split.ext.isEmpty())
        tail += u'.' + split.ext;
    const qsizetype budget = maxNameBytes - utf8Length(tail);
    if (budget < 1) {
        // An extension this long (a sentence after a dot) would make a name no file system takes; the end
        // goes, the number stays.
        return cutToBytes(tail.mid(1), maxNameBytes);
    }
    return cutToBytes(split.stem, budget) + tail;
}

QString NameValidator::nextCandidate(const QString& name, int attempt)
{
    return attempt < 2 ? name : candidate(name, QString::number(attempt));
}

QString NameValidator::uniqueName(const QString& name, const QSet<QString>& existing)
{
    return uniqueName(name, existing, [] { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); });
}

QString NameValidator::uniqueName(const QString& name, const QSet<QString>& existing,
                                  const std::function<QString()>& randomSuffix)
{
    if (!existing.contains(name))
        return name;
    for (int n = 2; n <= lastNumberedSuffix; ++n) {
        QString c = candidate(name, QString::number(n));
        if (!existing.contains(c))
            return c;
    }
    return candidate(name, randomSuffix());
}

QString NameValidator::untitled(NewItemKind kind, const QSet<QString>& existing, NewImageFormat imageFormat,
                                const std::optional<QString>& language)
{
    QString base = L::string(nameKey(kind), language);
    if (kind == NewItemKind::image)
        base += u'.' + fileExtension(imageFormat);
    return uniqueName(base, existing);
}

}  // namespace qv::explorer
