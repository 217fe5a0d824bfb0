#pragma once

#include <cstdint>

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

namespace qv::agent {

/// The program's own code and read-only data that only its start touched. The agent is one executable holding every
/// module's code; constructing and starting them faults in pages from all through it (with the kernel's fault-around,
/// most of the file), while at idle a few of them run. Handing the pages back to the kernel lets them be read again
/// from the page cache on their next use; nothing is lost, as they are clean copies of the file.
class StartPages final {
public:
    struct Range {
        std::uintptr_t start = 0;
        std::uintptr_t end = 0;
        friend bool operator==(const Range&, const Range&) = default;
    };

    /// The mappings of `program` in `maps` (the text of /proc/PID/maps) that are neither writable nor shared.
    static QList<Range> programRanges(QByteArrayView maps, QByteArrayView program);
    /// Asks the kernel to take back this process's pages of its own executable's read-only mappings
    /// (MADV_PAGEOUT); the number of ranges it took. Pages other processes map too, and written ones, stay.
    static int release();
};

}  // namespace qv::agent
