#pragma once

#include <optional>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>

#include "Platform/Expected.h"

class QMimeData;

namespace qv::platform {

/// Whether the URL names a file on this machine: the file scheme with no host or "localhost" (any case). A
/// file://host/… URL names another machine's file, which no local path reaches.
bool isLocalFileUrl(const QUrl& url);
/// Whether a local file URL names no file although it says it does: its path is not absolute, or a name in it holds
/// a NUL byte or a slash (percent-encoded), which no file name can. Such a path would reach another file: the
/// system stops at the NUL, and a decoded slash splits the name in two.
bool namesNoFile(const QUrl& url);
/// The path of a local file URL ("file://localhost/a" gives "/a"); empty for any other URL and for one that
/// `namesNoFile`.
QString localFilePath(const QUrl& url);

/// The local files of a text/uri-list, as a selection owner offers it: comment and blank lines skipped, remote
/// URLs (other schemes, other hosts) left out. None unless every other line is a URL; the error, when a local file
/// URL names no file, is that URL as given, and the list names no file either.
Expected<QList<QUrl>, QByteArray> readUriList(const QByteArray& uriList);
/// `readUriList`'s files; none when it refused the list.
QList<QUrl> localFileUrls(const QByteArray& uriList);

/// How a file list on a clipboard is meant: copied, or cut (moved when pasted).
enum class FileListMode { copy, cut };

/// A clipboard's file list: local file URLs and how they are meant.
struct FileList {
    QList<QUrl> urls;
    FileListMode mode = FileListMode::copy;
    /// The address that made the list name nothing (`readUriList`'s error); the list then holds no URL.
    QByteArray notAFile;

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
/// when no local file is named; a list without URLs and with `notAFile` when the list read names a file that
/// cannot be.
std::optional<FileList> readFileList(const QHash<QByteArray, QByteArray>& offers);

}  // namespace qv::platform
