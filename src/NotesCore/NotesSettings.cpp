#include "NotesCore/NotesSettings.h"

#include <algorithm>

#include <QJsonArray>

#include "QuorvelleCore/Foundation/LenientDecoding.h"

namespace qv::notes {

void NotesSettings::setCloseTabBehavior(CloseTabBehavior behavior)
{
    m_closeTabBehavior = behavior;
    m_closeTabBehaviorIsExplicit = true;
}

NotesSettings NotesSettings::validated() const
{
    NotesSettings copy = *this;
    if (copy.fontSize <= minFontSize)
        copy.fontSize = minFontSize;
    if (copy.fontSize > maxFontSize)
        copy.fontSize = maxFontSize;
    copy.orphanRetentionDays = std::clamp(copy.orphanRetentionDays, minRetentionDays, maxRetentionDays);
    return copy;
}

std::set<SpellCheckFileType> NotesSettings::allSpellCheckFileTypes()
{
    const auto all = allCases<SpellCheckFileType>();
    return {all.begin(), all.end()};
}

QJsonObject NotesSettings::toJson() const
{
    QJsonArray types;
    for (SpellCheckFileType t : spellCheckedTypes)
        types.append(rawString(t));
    return QJsonObject{
        {QStringLiteral("fontName"), fontName},
        {QStringLiteral("fontSize"), fontSize},
        {QStringLiteral("wrapsLines"), wrapsLines},
        {QStringLiteral("showsStatusBar"), showsStatusBar},
        {QStringLiteral("writesThroughByDefault"), writesThroughByDefault},
        {QStringLiteral("newFileEncoding"), rawString(newFileEncoding)},
        {QStringLiteral("newFileLineEnding"), rawString(newFileLineEnding)},
        {QStringLiteral("keepsOrphanDrafts"), keepsOrphanDrafts},
        {QStringLiteral("orphanRetentionDays"), QJsonValue(orphanRetentionDays)},
        {QStringLiteral("closeTabBehavior"), rawString(m_closeTabBehavior)},
        {QStringLiteral("closeTabBehaviorIsExplicit"), m_closeTabBehaviorIsExplicit},
        {QStringLiteral("checksSpelling"), checksSpelling},
        {QStringLiteral("spellCheckedTypes"), types},
        {QStringLiteral("openTarget"), rawString(openTarget)},
        {QStringLiteral("startupBehavior"), rawString(startupBehavior)},
    };
}

json::Decoded<NotesSettings> NotesSettings::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return Unexpected(json::typeMismatch("objeto", value));
    const QJsonObject o = value.toObject();
    NotesSettings s;
    s.fontName = lenient<QString>(o, u"fontName").value_or(s.fontName);
    s.fontSize = lenient<double>(o, u"fontSize").value_or(s.fontSize);
    s.wrapsLines = lenient<bool>(o, u"wrapsLines").value_or(s.wrapsLines);
    s.showsStatusBar = lenient<bool>(o, u"showsStatusBar").value_or(s.showsStatusBar);
    s.writesThroughByDefault = lenient<bool>(o, u"writesThroughByDefault").value_or(s.writesThroughByDefault);
    if (const auto raw = lenient<QString>(o, u"newFileEncoding"))
        s.newFileEncoding = enumFromString<TextEncoding>(*raw).value_or(TextEncoding::utf8);
    if (const auto raw = lenient<QString>(o, u"newFileLineEnding"))
        s.newFileLineEnding = enumFromString<LineEnding>(*raw).value_or(LineEnding::crlf);
    s.keepsOrphanDrafts = lenient<bool>(o, u"keepsOrphanDrafts").value_or(s.keepsOrphanDrafts);
    s.orphanRetentionDays = lenient<qint64>(o, u"orphanRetentionDays").value_or(s.orphanRetentionDays);
    s.m_closeTabBehaviorIsExplicit = lenient<bool>(o, u"closeTabBehaviorIsExplicit").value_or(false);
    // A silent keep that the user never chose explicitly reads as asking.
    if (const auto raw = lenient<QString>(o, u"closeTabBehavior");
        raw && *raw == u"keepDraftSilently" && s.m_closeTabBehaviorIsExplicit)
        s.m_closeTabBehavior = CloseTabBehavior::keepDraftSilently;
    s.checksSpelling = lenient<bool>(o, u"checksSpelling").value_or(s.checksSpelling);
    if (const auto raw = lenientArray<QString>(o, u"spellCheckedTypes")) {
        s.spellCheckedTypes.clear();
        for (const QString& name : *raw) {
            if (const auto type = enumFromString<SpellCheckFileType>(name))
                s.spellCheckedTypes.insert(*type);
        }
    }
    if (const auto raw = lenient<QString>(o, u"openTarget"))
        s.openTarget = *raw == u"newWindow" ? OpenTarget::newWindow : OpenTarget::newTab;
    if (const auto raw = lenient<QString>(o, u"startupBehavior"))
        s.startupBehavior = *raw == u"startFresh" ? StartupBehavior::startFresh : StartupBehavior::restoreSession;
    return s;
}

}  // namespace qv::notes
