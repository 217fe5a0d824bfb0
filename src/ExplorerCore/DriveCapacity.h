#pragma once

#include <optional>

#include <QtGlobal>

namespace qv::explorer {

/// Total and free bytes of a volume. Made only through `make`, so the total is never 0 and the free count never
/// exceeds it.
class DriveCapacity final {
public:
    /// Nothing when a figure is missing or the total is 0; a free count above the total is cut to the total.
    static std::optional<DriveCapacity> make(std::optional<quint64> total, std::optional<quint64> free);

    quint64 total() const { return m_total; }
    quint64 free() const { return m_free; }

    bool operator==(const DriveCapacity&) const = default;

private:
    DriveCapacity(quint64 total, quint64 free) : m_total(total), m_free(free) {}

    quint64 m_total = 1;
    quint64 m_free = 0;
};

}  // namespace qv::explorer
