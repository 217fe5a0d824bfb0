#include "QuorvelleCoreUI/TabbedWindowDelegate.h"

namespace qv {

bool TabbedWindowDelegate::windowShouldClose(TabbedWindow*)
{
    return true;
}
void TabbedWindowDelegate::windowWillClose(TabbedWindow*) {}
void TabbedWindowDelegate::windowDidBecomeKey(TabbedWindow*) {}
void TabbedWindowDelegate::windowDidResignKey(TabbedWindow*) {}

}  // namespace qv
