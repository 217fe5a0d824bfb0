#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include "PhonesCore/PhonePath.h"

namespace qv::phones {

/// The folders of one phone that its backend lists through MTP, remembered across connections in a small JSON
/// file beside the phone's identity table: an array of paths in their coded form. It only reads and writes the
/// file; the backend decides what goes in. Immutable; each call works on the caller's thread.
class MTPFolderMemory final {
public:
    MTPFolderMemory(QString serial, QString directory) : m_serial(std::move(serial)), m_directory(std::move(directory)) {}

    const QString& serial() const { return m_serial; }
    const QString& directory() const { return m_directory; }
    /// `directory` / the identity store's stem of the serial ".mtp-folders.json".
    QString filePath() const;

    /// The remembered paths in file order; none for a missing or unreadable file or content that is not an array
    /// of paths. Never logs, never creates the folder.
    QList<phonescore::PhonePath> folders() const;
    /// Replaces the file with exactly these paths (by depth, then by their NFC components, so the same set always
    /// gives the same bytes), atomically, in a folder that is the user's alone. A failure leaves the old file,
    /// logs "não foi possível guardar as pastas listadas pelo MTP" and returns false.
    bool save(const QSet<phonescore::PhonePath>& paths) const;

private:
    QString m_serial;
    QString m_directory;
};

}  // namespace qv::phones
