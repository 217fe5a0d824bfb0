#pragma once

#include <optional>
#include <stop_token>

#include <QByteArray>
#include <QHashFunctions>
#include <QSet>
#include <QString>
#include <QStringList>

namespace qv::phones {

/// What the system kept of a phone's domain when the domain was removed: the files the user wrote into it that had
/// not been taken by the phone, where they are, and the files the agent did put on that phone meanwhile.
struct PreservedUploads {
    /// One file the agent put on the phone: its path below the phone's root, the bytes sent and their SHA-256.
    struct FileOnDevice {
        QStringList path;
        qint64 size = 0;
        QByteArray sha256;
        bool operator==(const FileOnDevice&) const = default;
    };

    QString location;  ///< a folder or a single file
    QString deviceName;
    QSet<FileOnDevice> onDevice;

    PreservedUploads with(QSet<FileOnDevice> files) const
    {
        PreservedUploads copy = *this;
        copy.onDevice = std::move(files);
        return copy;
    }
    bool operator==(const PreservedUploads&) const = default;
};

inline size_t qHash(const PreservedUploads::FileOnDevice& file, size_t seed = 0) noexcept
{
    return qHashMulti(seed, file.path, file.size, file.sha256);
}

/// Cleans up what a removed domain preserved: deletes each preserved file the phone already holds (same relative
/// path, size and SHA-256 as a confirmed upload), deletes the folders that this leaves empty, and moves what remains
/// into a new folder of the destination named after the phone, through the explorer's disk gateway, which never
/// replaces what stands there and verifies a move between file systems before removing the source. Nothing is
/// ever deleted unseen: a folder goes only once empty (`rmdir`), and a folder that could not be examined is moved
/// whole. Blocking: run it on the I/O pool. Log lines go to "app.quorvelle.phones".
class PreservedUploadsRescuer final {
public:
    struct Rescue {
        QString folder;              ///< where the user finds the files
        bool inDestination = false;  ///< false: they stay at the system's location
        bool operator==(const Rescue&) const = default;
    };
    struct Counts {
        qint64 kept = 0;
        qint64 removed = 0;
        /// False when the location is a folder whose contents could not be listed: nothing was compared.
        bool examined = true;
        bool operator==(const Counts&) const = default;
    };

    /// Without a destination: the user's Downloads folder (xdg-user-dirs), else "~/Downloads".
    explicit PreservedUploadsRescuer(std::optional<QString> destination = std::nullopt);

    const QString& destination() const { return m_destination; }

    /// None when nothing is left for the user.
    std::optional<Rescue> rescue(const PreservedUploads& uploads, std::stop_token stop = {}) const;
    /// The rescue, with the counts of the discard pass when there was one (confirmations given, location present).
    struct Outcome {
        std::optional<Rescue> rescue;
        std::optional<Counts> counts;
    };
    Outcome run(const PreservedUploads& uploads, std::stop_token stop = {}) const;
    /// Deletes the files of `location` that `onDevice` names, then the folders that left empty. A single file is one
    /// kept file, compared with nothing; a missing location is nothing.
    static Counts discard(const QSet<PreservedUploads::FileOnDevice>& onDevice, const QString& location);
    /// The localized "phones.preserved.folder" with the device name, whose "/", ":" and control characters become
    /// "-", cut at whole characters so that the name fits 255 bytes with room for a " N" suffix.
    static QString folderName(const QString& deviceName);

private:
    QString m_destination;
};

}  // namespace qv::phones
