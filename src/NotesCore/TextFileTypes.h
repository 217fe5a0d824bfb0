#pragma once

#include <QList>
#include <QMimeType>
#include <QStringList>

// Which content types the editor opens, accepts dropped and offers when saving. Types are MIME types of the
// shared MIME database; every type except folders and other inode types is data.
namespace qv::notes::TextFileTypes {

/// Generic data ("application/octet-stream"): the editor opens any file, not only text.
QMimeType accepted();
bool accepts(const QMimeType& contentType);
/// For the types of a promised drop, in order: true at the first one that is plain text (`alongsideText`)
/// or data (otherwise); names of unknown types are skipped.
bool accepts(const QStringList& promisedTypes, bool alongsideText);
/// Nothing for a document that has a file (its own extension stays), else plain text.
QList<QMimeType> savePanelTypes(bool hasFile);

}  // namespace qv::notes::TextFileTypes
