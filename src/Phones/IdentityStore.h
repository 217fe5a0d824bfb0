#pragma once

#include <QString>

#include "PhonesCore/ItemIdentityTable.h"
#include "QuorvelleCore/Foundation/Expected.h"

namespace qv::phones {

/// Each phone's item identifiers on disk, one JSON file per serial, so that items keep their identifiers from one
/// connection and one agent launch to the next. No state beyond its folder; each phone's file is used by that
/// phone's domain alone. Log lines go to "app.quorvelle.phones".
class IdentityStore final {
public:
    /// The folder need not exist.
    explicit IdentityStore(QString directory) : m_directory(std::move(directory)) {}

    const QString& directory() const { return m_directory; }

    /// "<data folder>/Quorvelle/Phones" (`SatelliteLocations::dataHome()`); finding it creates nothing.
    static QString defaultDirectory();
    /// A stem leaves room for the longest name made from it, the MTP folder memory's ".mtp-folders.json".
    static constexpr qsizetype kMaxStemBytes = 255 - 17;

    /// The serial with every "/", ":" and NUL replaced by "_", and "_" put in front when the result is empty or
    /// begins with a full stop: never a path, never hidden. The MTP folder memory names its file with it too. A
    /// stem past `kMaxStemBytes` is cut at whole characters and ends in "-" and 32 hexadecimal digits of the
    /// serial's SHA-256.
    static QString fileStem(const QString& serial);

    /// `directory` / stem ".json".
    QString filePath(const QString& serial) const;
    /// The phone's table; an empty one when there is no file or it cannot be read (silently), or when it does not
    /// decode; a table saved under the uncut stem of a long serial (when that name fits) is read too ("tabela de identificadores ilegível; recomeçando do zero", once; the file stays until the next save).
    phonescore::ItemIdentityTable load(const QString& serial) const;
    /// The same for a file given by its path.
    static phonescore::ItemIdentityTable loadFile(const QString& path);
    /// Writes the table atomically into a folder that is the user's alone (made 0700 when missing), the file
    /// 0600. The system's words on failure; nothing is logged here.
    [[nodiscard]] Expected<void, QString> save(const phonescore::ItemIdentityTable& table, const QString& serial) const;
    /// Deletes the phone's file; a missing one is no failure, and nothing is reported.
    void remove(const QString& serial) const;

private:
    QString m_directory;
};

}  // namespace qv::phones
