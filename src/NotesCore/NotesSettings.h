#pragma once

#include <set>

#include <QJsonObject>
#include <QString>

#include "NotesCore/CloseTabBehavior.h"
#include "NotesCore/LineEnding.h"
#include "NotesCore/OpenTarget.h"
#include "NotesCore/SpellCheckFileType.h"
#include "NotesCore/StartupBehavior.h"
#include "NotesCore/TextEncoding.h"
#include "QuorvelleCore/Foundation/Json.h"

namespace qv::notes {

/// Every preference of the text editor, stored as JSON under `key()` in the suite domain and edited by the
/// editor and by the agent's pane. Decoding is lenient per field: a missing or null member or an unknown raw
/// value keeps the default silently; a member of the wrong JSON type keeps the default and is logged, so one
/// bad field never costs the others. Numbers are brought into range by validated(), not by decoding.
class NotesSettings final {
public:
    static QString key() { return QStringLiteral("notes.settings"); }
    static constexpr double minFontSize = 8.0;
    static constexpr double maxFontSize = 72.0;
    static constexpr qint64 minRetentionDays = 1;
    static constexpr qint64 maxRetentionDays = 365;

    QString fontName = QStringLiteral("SF Mono");
    /// Points, before the window's zoom.
    double fontSize = 13.0;
    bool wrapsLines = true;
    bool showsStatusBar = true;
    /// New untitled documents start writing through to their file at each autosave.
    bool writesThroughByDefault = false;
    TextEncoding newFileEncoding = TextEncoding::utf8;
    LineEnding newFileLineEnding = LineEnding::crlf;
    /// Keep the draft of a tab closed with unsaved changes.
    bool keepsOrphanDrafts = true;
    qint64 orphanRetentionDays = 30;
    bool checksSpelling = false;
    std::set<SpellCheckFileType> spellCheckedTypes = allSpellCheckFileTypes();
    OpenTarget openTarget = OpenTarget::newTab;
    StartupBehavior startupBehavior = StartupBehavior::restoreSession;

    CloseTabBehavior closeTabBehavior() const { return m_closeTabBehavior; }
    /// Marks the choice explicit, whatever the value.
    void setCloseTabBehavior(CloseTabBehavior behavior);
    /// True once a value was assigned; only decoding a record without it clears it.
    bool closeTabBehaviorIsExplicit() const { return m_closeTabBehaviorIsExplicit; }

    /// A copy with the font size in 8...72 and the retention in 1...365 days.
    NotesSettings validated() const;

    QJsonObject toJson() const;
    /// Fails only when the value is not a JSON object.
    static json::Decoded<NotesSettings> fromJson(const QJsonValue& value);

    static std::set<SpellCheckFileType> allSpellCheckFileTypes();

    bool operator==(const NotesSettings&) const = default;

private:
    CloseTabBehavior m_closeTabBehavior = CloseTabBehavior::ask;
    bool m_closeTabBehaviorIsExplicit = false;
};

}  // namespace qv::notes
