#include "Agent/PreferencesSection.h"

namespace qv::agent {

void PreferencesSelection::setSection(const PreferencesSection& section)
{
    if (m_section == section)
        return;
    m_section = section;
    Q_EMIT sectionChanged();
}

}  // namespace qv::agent

#include "moc_PreferencesSection.cpp"
