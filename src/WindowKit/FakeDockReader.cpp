#include "WindowKit/FakeDockReader.h"

namespace qv::windowkit {

FakeDockReader::FakeDockReader(std::optional<DockSnapshot> snapshot) : m_stubbed(std::move(snapshot)) {}

std::optional<DockSnapshot> FakeDockReader::snapshot()
{
    ++m_calls;
    return m_stubbed;
}

void FakeDockReader::setStubbedSnapshot(std::optional<DockSnapshot> snapshot)
{
    m_stubbed = std::move(snapshot);
}

}  // namespace qv::windowkit
