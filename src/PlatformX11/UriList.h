#pragma once

#include <optional>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>

class QMimeData;

namespace qv::platform {

/// Whether the URL names a file on this machine: the file scheme with no host or "localhost" (any case). A
/// file://host/… URL names another machine's file, which no local path reaches.
bool isLocalFileUrl(const QUrl& url);
/// The path of a local file URL ("file://localhost/a" gives "/a"); empty for any other URL.
QString localFilePath(const QUrl& url);

/// The local files of a text/uri-list, as a selection owner offers it: comment and blank lines skipped, remote
/// URLs (other schemes, other hosts) left out; none unless every other line is a URL.
QList<QUrl> localFileUrls(const QByteArray& uriList);

/// How a file list on a clipboard is meant: copied, or cut (moved when pasted).
enum class FileListMode { copy, cut };

/// A clipboard's file list: local file URLs and how they are meant.
struct FileList {
    QList<QUrl> urls;
    FileListMode mode = FileListMode::copy;

    bool operator==(const FileList&) const = default;
};

inline constexpr char kUriListType[] = "text/uri-list";
/// The GNOME file managers' list: "copy" or "cut", then one URL a line.
inline constexpr char kGnomeCopiedFilesType[] = "x-special/gnome-copied-files";
/// The KDE file managers' cut mark: "1" for a cut.
inline constexpr char kKdeCutSelectionType[] = "application/x-kde-cutselection";

/// Puts a file list on `data` the way the suite writes it everywhere: text/uri-list, GNOME's list in its copy or cut
/// form, and for a cut KDE's mark as well, so a cut pasted in either desktop's file manager moves.
void writeFileList(QMimeData& data, const QList<QUrl>& urls, FileListMode mode);
/// The file list that a clipboard owner's offers hold (target name to bytes): the local files of text/uri-list, or
/// of GNOME's list when there is no URI list; a cut when GNOME's first line says "cut" or KDE's mark is "1". None
/// when no local file is named.
std::optional<FileList> readFileList(const QHash<QByteArray, QByteArray>& offers);

}  // namespace qv::platform
