#pragma once

#include <optional>

#include <QString>
#include <QUuid>

#include "NotesCore/LineIndex.h"
#include "NotesCore/TextDocument.h"
#include "NotesCore/TextFileError.h"
#include "QuorvelleCore/Foundation/Expected.h"

// Files in and out of documents. Stateless; safe on any thread (the editor reads off the main thread).
namespace qv::notes::TextFile {

/// Largest file read: 512 MiB, that size included.
inline constexpr qint64 maximumBytes = 536870912;

/// Reads a file into a clean document with the detected encoding, line ending and mark. The path may be a
/// symbolic link: the target is checked (`notRegularFile`, `tooLarge`) and no bytes are read when refused;
/// the document keeps the path as given. The system's errors (missing file, no permission) come back as
/// they are.
[[nodiscard]] Expected<TextDocument, TextFileFailure> read(const QString& path, const QUuid& draftID);

/// A document read from a file with the index of its text's lines.
struct IndexedDocument {
    TextDocument document;
    LineIndex lines;
};
/// `read`, with the line index found in the same walk over the text that settles its line breaks.
[[nodiscard]] Expected<IndexedDocument, TextFileFailure> readIndexed(const QString& path, const QUuid& draftID);

/// Writes a document to its own file; `noDestination` when it has none.
Expected<void, TextFileFailure> write(const TextDocument& document);
/// Writes a document to another file (save as); the document's own file is neither read nor changed.
/// `unrepresentable` writes nothing. Links are followed to the real file, which is replaced atomically and
/// keeps its permissions; a failure leaves the old file as it was.
Expected<void, TextFileFailure> write(const TextDocument& document, const QString& path);

/// The size of the file behind a path, links followed; none when it cannot be obtained.
std::optional<qint64> byteSize(const QString& path);

}  // namespace qv::notes::TextFile
