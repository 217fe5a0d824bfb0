#pragma once

namespace qv {

class TabbedWindow;

/// What a tab's window tells its owner. Every default does nothing and lets the window close.
class TabbedWindowDelegate {
public:
    virtual ~TabbedWindowDelegate() = default;

    /// Asked before a close the user started; false keeps the window.
    virtual bool windowShouldClose(TabbedWindow* window);
    /// The window is about to leave its group and go away.
    virtual void windowWillClose(TabbedWindow* window);
    virtual void windowDidBecomeKey(TabbedWindow* window);
    virtual void windowDidResignKey(TabbedWindow* window);
};

}  // namespace qv
