#include "Agent/StartPages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <QFile>

namespace qv::agent {

namespace {

/// A whole hexadecimal field; none when it is not one or does not fit.
std::optional<std::uintptr_t> hexField(QByteArrayView text)
{
    if (text.isEmpty() || text.size() > qsizetype(2 * sizeof(std::uintptr_t)))
        return std::nullopt;
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok, 16);
    return ok ? std::optional<std::uintptr_t>(std::uintptr_t(value)) : std::nullopt;
}

}  // namespace

QList<StartPages::Range> StartPages::programRanges(QByteArrayView maps, QByteArrayView program)
{
    QList<Range> ranges;
    if (program.isEmpty())
        return ranges;
    for (const QByteArrayView line : QByteArray::fromRawData(maps.data(), maps.size()).split('\n')) {
        // address perms offset dev inode path: the path is the rest of the line after the fifth field.
        qsizetype at = 0;
        QByteArrayView fields[5];
        bool complete = true;
        for (auto& field : fields) {
            while (at < line.size() && line[at] == ' ')
                ++at;
            const qsizetype end = line.indexOf(' ', at);
            if (end < 0) {
                complete = false;
                break;
            }
            field = line.sliced(at, end - at);
            at = end;
        }
        if (!complete)
            continue;
        while (at < line.size() && line[at] == ' ')
            ++at;
        if (line.sliced(at) != program)
            continue;
        const QByteArrayView perms = fields[1];
        if (perms.size() != 4 || perms[1] == 'w' || perms[3] != 'p')
            continue;
        const qsizetype dash = fields[0].indexOf('-');
        if (dash <= 0)
            continue;
        const auto start = hexField(fields[0].first(dash));
        const auto end = hexField(fields[0].sliced(dash + 1));
        if (!start || !end || *end <= *start)
            continue;
        ranges.append({*start, *end});
    }
    return ranges;
}

int StartPages::release()
{
#ifdef MADV_PAGEOUT
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || size_t(length) >= sizeof path)
        return 0;
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return 0;
    // Bounded: the agent's maps run to a few hundred lines.
    const QByteArray text = maps.read(4 << 20);
    int released = 0;
    for (const Range& range : programRanges(text, QByteArrayView(path, length)))
        if (::madvise(reinterpret_cast<void*>(range.start), range.end - range.start, MADV_PAGEOUT) == 0)
            ++released;
    return released;
#else
    return 0;
#endif
}

}  // namespace qv::agent
