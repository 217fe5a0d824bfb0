#include "QuorvelleUI/PreferencesWindowEvents.h"

namespace qv::agent {

PreferencesWindowEvents& PreferencesWindowEvents::instance()
{
    static PreferencesWindowEvents events;
    return events;
}

}  // namespace qv::agent

#include "moc_PreferencesWindowEvents.cpp"
