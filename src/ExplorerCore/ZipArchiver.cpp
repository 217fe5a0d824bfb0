#include "ExplorerCore/ZipArchiver.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include <archive.h>
#include <archive_entry.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QSet>

#include "ExplorerCore/DiskCopy.h"
#include "ExplorerCore/FilePath.h"
#include "ExplorerCore/NameValidator.h"
#include "Platform/LazyLibrary.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/Log.h"
#include "QuorvelleCore/Foundation/UniqueFd.h"

namespace qv::explorer {

namespace {

// The library's functions this writer calls. The library is opened at the first archive rather than linked: every
// program of the suite links this code, and few of their runs ever write a ZIP archive.
#define QV_ZIP_ARCHIVE_FUNCTIONS(X)                                                                                    \
    X(archive_write_new)                                                                                               \
    X(archive_write_set_format_zip)                                                                                    \
    X(archive_write_open_fd)                                                                                           \
    X(archive_write_header)                                                                                            \
    X(archive_write_data)                                                                                              \
    X(archive_write_close)                                                                                             \
    X(archive_write_free)                                                                                              \
    X(archive_entry_new)                                                                                               \
    X(archive_entry_free)                                                                                              \
    X(archive_entry_set_pathname)                                                                                      \
    X(archive_entry_set_perm)                                                                                          \
    X(archive_entry_set_mtime)                                                                                         \
    X(archive_entry_set_uid)                                                                                           \
    X(archive_entry_set_gid)                                                                                           \
    X(archive_entry_set_filetype)                                                                                      \
    X(archive_entry_set_symlink)                                                                                       \
    X(archive_entry_set_size)

struct ArchiveApi {
#define QV_ZIP_ARCHIVE_POINTER(name) decltype(&::name) name = nullptr;
    QV_ZIP_ARCHIVE_FUNCTIONS(QV_ZIP_ARCHIVE_POINTER)
#undef QV_ZIP_ARCHIVE_POINTER
};

/// The writer's functions from the library `soname`, opened once per process for each name; nullptr when the
/// library or one of its functions is missing, which is logged at the first try only.
const ArchiveApi* archiveApi(const QByteArray& soname)
{
    static std::mutex mutex;
    // Never erased: the tables handed out stay where they are.
    static std::map<QByteArray, std::optional<ArchiveApi>> loaded;
    const std::lock_guard lock(mutex);
    auto [entry, first] = loaded.try_emplace(soname);
#define QV_ZIP_ARCHIVE_FUNCTION(name) std::pair{#name, &ArchiveApi::name},
    if (first)
        entry->second = LazyLibrary::functions(soname.constData(), lcExplorer(),
                                               "ZIP archives cannot be written: libarchive is not usable:",
                                               std::tuple{QV_ZIP_ARCHIVE_FUNCTIONS(QV_ZIP_ARCHIVE_FUNCTION)});
#undef QV_ZIP_ARCHIVE_FUNCTION
    return entry->second ? &*entry->second : nullptr;
}

/// The zip writer flags a non-ASCII name as UTF-8 exactly when the calling thread's character set is UTF-8, and
/// writes the name's bytes as they are given. A name that is UTF-8 is written under a UTF-8 locale so that it gets
/// the flag; any other name (Latin-1 from old media, say) under the C locale, so that its bytes go in unflagged and
/// come back out byte for byte. Only this thread's locale changes, and only while a header is written.
class ZipNameLocale {
public:
    explicit ZipNameLocale(bool utf8)
    {
        static const locale_t utf8Locale = [] {
            for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
                if (const locale_t l = ::newlocale(LC_CTYPE_MASK, name, locale_t(nullptr)))
                    return l;
            }
            return locale_t(nullptr);
        }();
        static const locale_t plainLocale = ::newlocale(LC_CTYPE_MASK, "C", locale_t(nullptr));
        const locale_t wanted = utf8 ? utf8Locale : plainLocale;
        if (wanted)
            m_previous = ::uselocale(wanted);
    }
    ~ZipNameLocale()
    {
        if (m_previous)
            ::uselocale(m_previous);
    }
    ZipNameLocale(const ZipNameLocale&) = delete;
    ZipNameLocale& operator=(const ZipNameLocale&) = delete;

private:
    locale_t m_previous = locale_t(nullptr);
};

bool isUtf8Text(const QByteArray& bytes)
{
    return QUtf8StringView(bytes).isValidUtf8();
}

/// One failure of a run, as the operation reads it.
struct Stop {
    ChangeFailure failure;
};

/// A source that cannot be reached by its path: too long a path is said so, never taken for an unknown failure.
OperationError unreachable(int error)
{
    return error == ENAMETOOLONG ? OperationError::nameTooLong : OperationError::unknown;
}

mode_t currentUmask()
{
    // umask() can only be read by setting it; the process's status file tells it without a race.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint value = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok && value <= 0777)
                    return mode_t(value);
            }
        }
    }
    return 022;
}

class Writer {
public:
    Writer(const ArchiveApi& api, struct archive* a, std::stop_token stop)
        : m_api(api), m_archive(a), m_stop(std::move(stop))
    {
    }

    /// Adds the item at `path` under `name`, a folder with everything below it. Unreadable special files are
    /// left out; anything else that cannot be read ends the run.
    std::optional<Stop> add(const QByteArray& path, const QByteArray& name)
    {
        if (m_stop.stop_requested())
            return Stop{Cancelled{}};
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0)
            return Stop{unreachable(errno)};
        const bool isDirectory = S_ISDIR(st.st_mode);
        if (!isDirectory && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
            return std::nullopt;  // sockets, pipes and devices have no place in a ZIP archive

        archive_entry* entry = m_api.archive_entry_new();
        const QByteArray entryName = isDirectory ? name + '/' : name;
        // The name's own bytes: never handed over as UTF-8, which the library cannot read back when it is not.
        m_api.archive_entry_set_pathname(entry, entryName.constData());
        m_api.archive_entry_set_perm(entry, st.st_mode & 07777);
        m_api.archive_entry_set_mtime(entry, st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
        m_api.archive_entry_set_uid(entry, st.st_uid);
        m_api.archive_entry_set_gid(entry, st.st_gid);
        if (S_ISLNK(st.st_mode)) {
            m_api.archive_entry_set_filetype(entry, AE_IFLNK);
            std::vector<char> target(size_t(std::min<off_t>(std::max<off_t>(st.st_size, 0), 65536)) + 1);
            const ssize_t n = ::readlink(path.constData(), target.data(), target.size());
            if (n < 0 || size_t(n) >= target.size()) {
                m_api.archive_entry_free(entry);
                return Stop{OperationError::unknown};
            }
            m_api.archive_entry_set_symlink(entry, QByteArray(target.data(), qsizetype(n)).constData());
            m_api.archive_entry_set_size(entry, 0);
        } else if (isDirectory) {
            m_api.archive_entry_set_filetype(entry, AE_IFDIR);
            m_api.archive_entry_set_size(entry, 0);
        } else {
            m_api.archive_entry_set_filetype(entry, AE_IFREG);
            m_api.archive_entry_set_size(entry, la_int64_t(st.st_size));
        }

        const bool utf8Name = isUtf8Text(entryName);
        const auto writeHeader = [&] {
            const ZipNameLocale locale(utf8Name);
            return m_api.archive_write_header(m_archive, entry) == ARCHIVE_OK;
        };
        std::optional<Stop> failed;
        if (S_ISREG(st.st_mode)) {
            UniqueFd fd(::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
            if (fd.get() < 0)
                failed = Stop{unreachable(errno)};
            else if (!writeHeader())
                failed = Stop{OperationError::unknown};
            else
                failed = stream(fd.get());
        } else if (!writeHeader()) {
            failed = Stop{OperationError::unknown};
        }
        m_api.archive_entry_free(entry);
        if (failed || !isDirectory)
            return failed;

        DIR* dir = ::opendir(path.constData());
        if (!dir)
            return Stop{unreachable(errno)};
        QList<QByteArray> children;
        while (const dirent* child = ::readdir(dir)) {
            const QByteArray childName(child->d_name);
            if (childName != "." && childName != "..")
                children.append(childName);
        }
        ::closedir(dir);
        std::sort(children.begin(), children.end());
        for (const QByteArray& child : children) {
            if (auto stop = add(path + '/' + child, name + '/' + child))
                return stop;
        }
        return std::nullopt;
    }

private:
    std::optional<Stop> stream(int fd)
    {
        std::vector<char> buffer(size_t(ZipArchiver::chunkBytes));
        for (;;) {
            if (m_stop.stop_requested())
                return Stop{Cancelled{}};
            const ssize_t n = ::read(fd, buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return Stop{OperationError::unknown};
            if (n == 0)
                return std::nullopt;
            if (m_api.archive_write_data(m_archive, buffer.data(), size_t(n)) != n)
                return Stop{OperationError::unknown};
        }
    }

    const ArchiveApi& m_api;
    struct archive* m_archive;
    std::stop_token m_stop;
};

}  // namespace

Expected<void, ChangeFailure> ZipArchiver::zip(const QStringList& sources, const QString& archivePath,
                                               std::stop_token stop)
{
    if (sources.isEmpty())
        return {};
    const QByteArray target = FileNameCodec::encode(FilePath::normalize(archivePath));
    struct stat st {};
    if (::lstat(target.constData(), &st) == 0)
        return Unexpected(ChangeFailure(OperationError::destinationExists));
    if (stop.stop_requested())
        return Unexpected(ChangeFailure(Cancelled{}));

    const ArchiveApi* api = archiveApi(m_library);
    if (!api)
        return Unexpected(ChangeFailure(OperationError::toolUnavailable));
    struct archive* a = api->archive_write_new();
    if (!a || api->archive_write_set_format_zip(a) != ARCHIVE_OK) {
        if (a)
            api->archive_write_free(a);
        return Unexpected(ChangeFailure(OperationError::toolUnavailable));
    }
    // No header character set: the writer then converts no name, and each entry's locale sets its UTF-8 flag.

    const QString folder = FilePath::parent(FilePath::normalize(archivePath)).value_or(QStringLiteral("/"));
    // A short name of its own, which fits beside an archive whose name takes all 255 bytes.
    QByteArray temporary = FileNameCodec::encode(FilePath::child(folder, u".quorvelle-zip")) + ".XXXXXX";
    UniqueFd fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (fd.get() < 0) {
        api->archive_write_free(a);
        return Unexpected(ChangeFailure(errno == EACCES || errno == EPERM ? OperationError::permissionDenied
                                        : errno == ENOSPC                 ? OperationError::outOfSpace
                                                                          : OperationError::unknown));
    }
    const auto fail = [&](ChangeFailure failure) -> Expected<void, ChangeFailure> {
        if (a)
            api->archive_write_free(a);
        ::unlink(temporary.constData());
        return Unexpected(failure);
    };
    if (::fchmod(fd.get(), 0666 & ~currentUmask()) != 0 || api->archive_write_open_fd(a, fd.get()) != ARCHIVE_OK)
        return fail(OperationError::unknown);

    Writer writer(*api, a, stop);
    QSet<QString> used;
    for (const QString& source : sources) {
        const QString normalized = FilePath::normalize(source);
        const QString top = NameValidator::uniqueName(
            normalized == QLatin1String("/") ? QStringLiteral("Arquivo") : normalized.section(u'/', -1), used);
        used.insert(top);
        if (auto stopped = writer.add(FileNameCodec::encode(normalized), FileNameCodec::encode(top)))
            return fail(stopped->failure);
    }
    if (api->archive_write_close(a) != ARCHIVE_OK)
        return fail(OperationError::unknown);
    if (::fsync(fd.get()) != 0)
        return fail(errno == ENOSPC ? OperationError::outOfSpace : OperationError::unknown);
    if (stop.stop_requested())
        return fail(Cancelled{});
    api->archive_write_free(a);
    a = nullptr;
    if (const int error = diskcopy::renameNoReplace(temporary, target); error != 0) {
        ::unlink(temporary.constData());
        return Unexpected(ChangeFailure(error == EEXIST ? OperationError::destinationExists : OperationError::unknown));
    }
    return {};
}

}  // namespace qv::explorer
