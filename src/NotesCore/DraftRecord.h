#pragma once

#include <optional>
#include <variant>

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include "NotesCore/LineEnding.h"
#include "NotesCore/TextEncoding.h"
#include "QuorvelleCore/Foundation/Json.h"
#include "QuorvelleCore/Foundation/Time.h"

namespace qv::notes {

struct TextDocument;

/// The draft of one tab: its text while it has unsaved changes or no file, otherwise only the file with how
/// to read it, plus the tab's place and a few dates. Stored as one JSON file named by `id`.
struct DraftRecord {
    static constexpr int currentSchemaVersion = 1;
    /// Characters of a listing name before it is cut.
    static constexpr qsizetype listingNameLimit = 60;

    struct RestoreFromFile {
        QString path;
        bool operator==(const RestoreFromFile&) const = default;
    };
    struct RestoreFromDraft {
        bool operator==(const RestoreFromDraft&) const = default;
    };
    /// Where a restored tab's text comes from.
    using RestoreSource = std::variant<RestoreFromFile, RestoreFromDraft>;

    QUuid id;
    QString text;
    bool isDirty = true;
    /// Absolute path; none for an untitled document.
    std::optional<QString> fileURL;
    TextEncoding encoding = TextEncoding::utf8;
    LineEnding lineEnding = LineEnding::lf;
    bool hadBOM = false;
    WallClock::time_point updatedAt;
    /// Place among all tabs of the editor, from 0.
    qint64 tabOrder = 0;
    /// Set when a launch found the file missing.
    std::optional<WallClock::time_point> missingSince;
    /// Set when the tab was closed and its draft kept.
    std::optional<WallClock::time_point> closedAt;
    std::optional<QUuid> windowID;
    int schemaVersion = currentSchemaVersion;

    DraftRecord() = default;
    DraftRecord(QUuid id, QString text, std::optional<QString> fileURL, TextEncoding encoding, LineEnding lineEnding,
                bool hadBOM, WallClock::time_point updatedAt, qint64 tabOrder,
                std::optional<WallClock::time_point> missingSince, bool isDirty,
                std::optional<WallClock::time_point> closedAt, std::optional<QUuid> windowID);
    /// The record of a tab: the text only when the document is dirty or untitled.
    DraftRecord(const TextDocument& document, qint64 tabOrder, WallClock::time_point updatedAt,
                std::optional<WallClock::time_point> closedAt, std::optional<QUuid> windowID);

    /// The draft when dirty, the file when clean with a file, none when clean and untitled.
    std::optional<RestoreSource> restoreSource() const;
    DraftRecord markingMissing(WallClock::time_point since) const;
    DraftRecord clearingMissing() const;
    DraftRecord closing(WallClock::time_point at) const;
    /// The file's name, or the first non-blank line trimmed and cut at 60 characters with "…"; none for a
    /// text of only blanks and breaks.
    std::optional<QString> listingName() const;
    TextDocument document() const;

    /// The file name of a draft: the upper-case UUID and ".json".
    static QString fileName(const QUuid& id);

    /// The identity captured when the window began to close, else the group's first tab's, else the own.
    static QUuid windowIdentity(std::optional<QUuid> capturedBeforeClosing, std::optional<QUuid> groupFirst, QUuid own);
    /// Splits an ordered list into windows by `windowID`, in order of first appearance; records without a
    /// window join the first group.
    static QList<QList<DraftRecord>> windowGroups(const QList<DraftRecord>& records);

    QJsonObject toJson() const;
    /// Strict about the required members, the types and the values; see the file format.
    static json::Decoded<DraftRecord> fromJson(const QJsonValue& value);

    bool operator==(const DraftRecord&) const = default;
};

}  // namespace qv::notes
