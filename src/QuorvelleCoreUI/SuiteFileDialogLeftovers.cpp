#include <cerrno>
#include <optional>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "Platform/FileNameCodec.h"
#include "QuorvelleCoreUI/SuiteFileDialog.h"

namespace qv::ui {

namespace {

namespace Codec = FileNameCodec;

// The stand-ins of one dialog: private folder, a numbered holder, the stand-in (a link, or a folder of links).
constexpr int kDeepestFolder = 2;

std::optional<QByteArray> readSmall(const QByteArray& path)
{
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.read(4096);
}

// This boot's id, shortened: a folder from an earlier boot has no process left.
std::optional<QByteArray> bootTag()
{
    const auto id = readSmall("/proc/sys/kernel/random/boot_id");
    if (!id)
        return std::nullopt;
    const QByteArray hex = id->trimmed().replace('-', QByteArray()).left(12);
    if (hex.size() != 12)
        return std::nullopt;
    return hex;
}

// The pid namespace's inode: a pid names a process only within its namespace, and a sandbox sharing the temporary
// folder sees none of ours, nor we its.
std::optional<QByteArray> pidSpace()
{
    struct stat st {};
    if (::stat("/proc/self/ns/pid", &st) != 0)
        return std::nullopt;
    return QByteArray::number(qulonglong(st.st_ino));
}

// When the process started, in clock ticks after the boot (the 22nd field of its stat); with its pid it names one
// process of this boot, whatever pid is reused later. None when it does not run, or /proc cannot tell.
std::optional<QByteArray> startOf(qint64 pid, bool* gone = nullptr)
{
    const QByteArray path = pid < 0 ? QByteArray("/proc/self/stat") : "/proc/" + QByteArray::number(pid) + "/stat";
    const auto stat = readSmall(path);
    if (!stat) {
        if (gone)
            *gone = !QFile::exists(QString::fromLatin1(path));
        return std::nullopt;
    }
    // The command's name, in parentheses, may hold spaces and parentheses itself.
    const qsizetype close = stat->lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    const QList<QByteArray> fields = stat->mid(close + 2).split(' ');
    // Fields counted from the state, the third.
    constexpr int kStartField = 22 - 3;
    if (fields.size() <= kStartField)
        return std::nullopt;
    bool ok = false;
    (void)fields[kStartField].toULongLong(&ok);
    return ok ? std::optional(fields[kStartField]) : std::nullopt;
}

constexpr QByteArrayView kPrefix = "quorvelle-dialog-";

// Whether the process that named a private folder so may still run: unknown counts as running.
bool mayRun(const QRegularExpressionMatch& m, const QByteArray& boot, const QByteArray& space)
{
    if (m.captured(1).toLatin1() != boot)
        return false;
    if (m.captured(2).toLatin1() != space)
        return true;
    bool ok = false;
    const qint64 pid = m.captured(3).toLongLong(&ok);
    if (!ok)
        return true;
    bool gone = false;
    const auto start = startOf(pid, &gone);
    if (!start)
        return !gone;
    return *start == m.captured(4).toLatin1();
}

// Removes the folder `name` in `parent` and what it holds: links by their own names, folders down to the
// stand-ins' depth, all of this user's. Anything else stays, and so does the folder then.
void removeFolder(int parent, const char* name, int depth)
{
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat own {};
    if (::fstat(fd, &own) != 0 || own.st_uid != ::geteuid()) {
        ::close(fd);
        return;
    }
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    while (const dirent* item = ::readdir(dir)) {
        const QByteArrayView entry(item->d_name);
        if (entry == "." || entry == "..")
            continue;
        struct stat st {};
        if (::fstatat(fd, item->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_uid != ::geteuid())
            continue;
        if (S_ISLNK(st.st_mode))
            ::unlinkat(fd, item->d_name, 0);
        else if (S_ISDIR(st.st_mode) && depth < kDeepestFolder)
            removeFolder(fd, item->d_name, depth + 1);
    }
    ::unlinkat(parent, name, AT_REMOVEDIR);
    ::closedir(dir);
}

}  // namespace

QString SuiteFileDialog::privateFolderTemplate()
{
    const auto boot = bootTag();
    const auto space = pidSpace();
    const auto start = startOf(-1);
    // A folder not told by its process is never removed by another start.
    if (!boot || !space || !start)
        return QStringLiteral("quorvelle-dialog-XXXXXX");
    return QStringLiteral("quorvelle-dialog-%1-%2-%3-%4-XXXXXX")
        .arg(QString::fromLatin1(*boot), QString::fromLatin1(*space))
        .arg(::getpid())
        .arg(QString::fromLatin1(*start));
}

int SuiteFileDialog::removeLeftStandIns(const QString& temporary)
{
    const auto boot = bootTag();
    const auto space = pidSpace();
    if (!boot || !space || !startOf(-1))
        return 0;
    const int fd = ::open(Codec::encode(temporary).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return 0;
    }
    const QRegularExpression pattern(
        QStringLiteral("\\Aquorvelle-dialog-([0-9a-f]{12})-([0-9]{1,20})-([1-9][0-9]{0,9})-([0-9]{1,20})-[A-Za-z0-9]{6}\\z"));
    int removed = 0;
    while (const dirent* item = ::readdir(dir)) {
        if (!QByteArrayView(item->d_name).startsWith(kPrefix))
            continue;
        const QRegularExpressionMatch m = pattern.match(QString::fromLatin1(item->d_name));
        if (!m.hasMatch())
            continue;
        struct stat st {};
        // Never a link, never another user's.
        if (::fstatat(fd, item->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode)
            || st.st_uid != ::geteuid() || mayRun(m, *boot, *space))
            continue;
        removeFolder(fd, item->d_name, 0);
        if (::fstatat(fd, item->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

}  // namespace qv::ui
