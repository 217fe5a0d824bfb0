#pragma once

#include <optional>

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include "NotesCore/DetectionResult.h"
#include "NotesCore/LineEnding.h"
#include "NotesCore/TextEncoding.h"
#include "QuorvelleCore/Foundation/Json.h"

namespace qv::notes {

/// The document of one tab. Its text has LF breaks in memory (unless it was read looking binary with mixed
/// breaks); `encoding`, `lineEnding` and `hadBOM` are applied again when it is written.
struct TextDocument {
    QString text;
    /// Absolute path of the file; none for an untitled document.
    std::optional<QString> fileURL;
    TextEncoding encoding = TextEncoding::utf8;
    LineEnding lineEnding = LineEnding::crlf;
    bool hadBOM = false;
    bool isDirty = false;
    /// Autosave writes the file too, not only the draft.
    bool writesThrough = false;
    /// Identity of the tab's draft; stays the same for the life of the tab.
    QUuid draftID;

    TextDocument() = default;
    TextDocument(QString text, std::optional<QString> fileURL, TextEncoding encoding, LineEnding lineEnding,
                 bool hadBOM, bool isDirty, bool writesThrough, QUuid draftID);
    /// A clean document read from a file.
    TextDocument(DetectionResult detection, std::optional<QString> fileURL, QUuid draftID);

    /// Empty, untitled, UTF-8 with CR LF, clean.
    static TextDocument newDocument(QUuid id);
    static TextDocument newDocument(QUuid id, TextEncoding encoding, LineEnding lineEnding, bool writesThrough);

    /// The file's name, or empty for an untitled document.
    QString displayName() const;
    /// Same text and encoding, no file, dirty, not writing through, a new draft identity.
    TextDocument asUntitledCopy() const;
    bool looksBinary() const;
    /// The bytes to write; none when the text cannot be represented in the encoding.
    std::optional<QByteArray> encoded() const;

    QJsonObject toJson() const;
    static json::Decoded<TextDocument> fromJson(const QJsonValue& value);

    bool operator==(const TextDocument&) const = default;
};

}  // namespace qv::notes
