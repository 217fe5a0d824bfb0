#include "NotesCore/DraftRecord.h"

#include <QFileInfo>
#include <QHash>

#include "NotesCore/FileURL.h"
#include "NotesCore/LineIndex.h"
#include "NotesCore/TextDocument.h"
#include "QuorvelleCore/Foundation/CharacterBoundaries.h"

namespace qv::notes {

namespace {

bool isHorizontalBlank(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

template <class T>
json::Decoded<std::optional<T>> optionalMember(const QJsonObject& o, QStringView key)
{
    auto v = json::decode<std::optional<T>>(o.value(key));
    if (!v)
        return Unexpected(json::DecodeError{QStringLiteral("'%1': %2").arg(key, v.error().description)});
    return v;
}

}  // namespace

DraftRecord::DraftRecord(QUuid id, QString text, std::optional<QString> fileURL, TextEncoding encoding,
                         LineEnding lineEnding, bool hadBOM, WallClock::time_point updatedAt, qint64 tabOrder,
                         std::optional<WallClock::time_point> missingSince, bool isDirty,
                         std::optional<WallClock::time_point> closedAt, std::optional<QUuid> windowID)
    : id(id), text(std::move(text)), isDirty(isDirty), fileURL(std::move(fileURL)), encoding(encoding),
      lineEnding(lineEnding), hadBOM(hadBOM), updatedAt(updatedAt), tabOrder(tabOrder), missingSince(missingSince),
      closedAt(closedAt), windowID(windowID)
{
}

DraftRecord::DraftRecord(const TextDocument& document, qint64 tabOrder, WallClock::time_point updatedAt,
                         std::optional<WallClock::time_point> closedAt, std::optional<QUuid> windowID)
    : DraftRecord(document.draftID, document.isDirty || !document.fileURL ? document.text : QString(), document.fileURL,
                  document.encoding, document.lineEnding, document.hadBOM, updatedAt, tabOrder, std::nullopt,
                  document.isDirty, closedAt, windowID)
{
}

std::optional<DraftRecord::RestoreSource> DraftRecord::restoreSource() const
{
    if (isDirty)
        return RestoreFromDraft{};
    if (fileURL)
        return RestoreFromFile{*fileURL};
    return std::nullopt;
}

DraftRecord DraftRecord::markingMissing(WallClock::time_point since) const
{
    DraftRecord copy = *this;
    copy.missingSince = since;
    copy.schemaVersion = currentSchemaVersion;
    return copy;
}

DraftRecord DraftRecord::clearingMissing() const
{
    DraftRecord copy = *this;
    copy.missingSince.reset();
    copy.schemaVersion = currentSchemaVersion;
    return copy;
}

DraftRecord DraftRecord::closing(WallClock::time_point at) const
{
    DraftRecord copy = *this;
    copy.closedAt = at;
    copy.schemaVersion = currentSchemaVersion;
    return copy;
}

std::optional<QString> DraftRecord::listingName() const
{
    if (fileURL)
        return QFileInfo(*fileURL).fileName();
    const qsizetype n = text.size();
    qsizetype lineStart = 0;
    while (lineStart <= n) {
        qsizetype lineEnd = lineStart;
        while (lineEnd < n && !LineIndex::isBreak(text[lineEnd].unicode()))
            ++lineEnd;
        qsizetype from = lineStart;
        qsizetype to = lineEnd;
        while (from < to && isHorizontalBlank(text[from]))
            ++from;
        while (to > from && isHorizontalBlank(text[to - 1]))
            --to;
        if (from < to) {
            const QStringView line = QStringView(text).sliced(from, to - from);
            const CharacterBoundaries characters(line);
            const qsizetype cut = characters.advance(0, listingNameLimit);
            if (cut >= line.size())
                return line.toString();
            return line.first(cut).toString() + QChar(0x2026);
        }
        if (lineEnd >= n)
            break;
        lineStart = lineEnd + (text[lineEnd] == u'\r' && lineEnd + 1 < n && text[lineEnd + 1] == u'\n' ? 2 : 1);
    }
    return std::nullopt;
}

TextDocument DraftRecord::document() const
{
    return TextDocument(text, fileURL, encoding, lineEnding, hadBOM, isDirty, false, id);
}

QString DraftRecord::fileName(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".json");
}

QUuid DraftRecord::windowIdentity(std::optional<QUuid> capturedBeforeClosing, std::optional<QUuid> groupFirst,
                                  QUuid own)
{
    return capturedBeforeClosing.value_or(groupFirst.value_or(own));
}

QList<QList<DraftRecord>> DraftRecord::windowGroups(const QList<DraftRecord>& records)
{
    QList<QList<DraftRecord>> groups;
    QHash<QUuid, qsizetype> groupOfWindow;
    for (const DraftRecord& r : records) {
        if (!r.windowID) {
            if (groups.isEmpty())
                groups.append(QList<DraftRecord>());
            groups.first().append(r);
        } else if (const auto it = groupOfWindow.constFind(*r.windowID); it != groupOfWindow.constEnd()) {
            groups[*it].append(r);
        } else {
            groupOfWindow.insert(*r.windowID, groups.size());
            groups.append(QList<DraftRecord>{r});
        }
    }
    return groups;
}

QJsonObject DraftRecord::toJson() const
{
    QJsonObject o{
        {QStringLiteral("id"), json::encode(id)},
        {QStringLiteral("text"), text},
        {QStringLiteral("encoding"), rawString(encoding)},
        {QStringLiteral("lineEnding"), rawString(lineEnding)},
        {QStringLiteral("hadBOM"), hadBOM},
        {QStringLiteral("updatedAt"), json::encode(updatedAt)},
        {QStringLiteral("tabOrder"), json::encode(tabOrder)},
        {QStringLiteral("schemaVersion"), schemaVersion},
        {QStringLiteral("isDirty"), isDirty},
    };
    if (fileURL)
        o.insert(QStringLiteral("fileURL"), FileURL::encode(*fileURL));
    if (missingSince)
        o.insert(QStringLiteral("missingSince"), json::encode(*missingSince));
    if (closedAt)
        o.insert(QStringLiteral("closedAt"), json::encode(*closedAt));
    if (windowID)
        o.insert(QStringLiteral("windowID"), json::encode(*windowID));
    return o;
}

json::Decoded<DraftRecord> DraftRecord::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return Unexpected(json::typeMismatch("objeto", value));
    const QJsonObject o = value.toObject();
    DraftRecord r;
    auto fail = [](const json::DecodeError& e) { return json::Decoded<DraftRecord>(Unexpected(e)); };

    if (auto v = json::member<QUuid>(o, u"id"))
        r.id = *v;
    else
        return fail(v.error());
    if (auto v = json::member<QString>(o, u"text"))
        r.text = std::move(*v);
    else
        return fail(v.error());
    if (auto v = json::member<TextEncoding>(o, u"encoding"))
        r.encoding = *v;
    else
        return fail(v.error());
    if (auto v = json::member<LineEnding>(o, u"lineEnding"))
        r.lineEnding = *v;
    else
        return fail(v.error());
    if (auto v = json::member<bool>(o, u"hadBOM"))
        r.hadBOM = *v;
    else
        return fail(v.error());
    if (auto v = json::member<WallClock::time_point>(o, u"updatedAt"))
        r.updatedAt = *v;
    else
        return fail(v.error());
    if (auto v = json::member<qint64>(o, u"tabOrder"))
        r.tabOrder = *v;
    else
        return fail(v.error());

    if (auto v = optionalMember<QString>(o, u"fileURL"); !v)
        return fail(v.error());
    else if (*v) {
        r.fileURL = FileURL::decode(**v);
        if (!r.fileURL)
            return fail(json::DecodeError{QStringLiteral("'fileURL': endereço de arquivo inválido: %1").arg(**v)});
    }
    if (auto v = optionalMember<WallClock::time_point>(o, u"missingSince"))
        r.missingSince = *v;
    else
        return fail(v.error());
    if (auto v = optionalMember<WallClock::time_point>(o, u"closedAt"))
        r.closedAt = *v;
    else
        return fail(v.error());
    if (auto v = optionalMember<QUuid>(o, u"windowID"))
        r.windowID = *v;
    else
        return fail(v.error());
    if (auto v = optionalMember<int>(o, u"schemaVersion"))
        r.schemaVersion = v->value_or(1);
    else
        return fail(v.error());
    if (auto v = optionalMember<bool>(o, u"isDirty"))
        r.isDirty = v->value_or(true);
    else
        return fail(v.error());
    return r;
}

}  // namespace qv::notes
