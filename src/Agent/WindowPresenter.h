#pragma once

#include <chrono>
#include <functional>

class QWidget;

namespace qv::agent {

/// Brings an agent window to the front.
namespace WindowPresenter {

/// Whether the window manager made the window the active one; it may refuse a background process the focus.
using ActivationCheck = std::function<bool(const QWidget&)>;

/// How a presentation learns the window manager's answer.
struct ActivationWatch {
    /// Asked when the bound has passed without a focus-in; none: the window's own answer.
    ActivationCheck isActive;
    /// How long the window manager may take to answer before the request counts as refused.
    std::chrono::milliseconds bound{1000};
    /// Told once the answer is known: true when the window became active. For tests.
    std::function<void(bool activated)> settled;
};

/// The window's own answer (it has the focus), or _NET_ACTIVE_WINDOW naming the window while it is viewable.
bool isActiveWindow(const QWidget& window);

/// Shows, raises and activates the window, and once more on the next main-loop turn while it is still
/// visible. The window manager answers with the focus; when neither a focus-in comes within the bound nor
/// does the check then find the window active, logs once that it was put in front without focus. Presenting
/// the window again while an answer is awaited starts the wait anew, still with one line at most.
void present(QWidget& window, ActivationWatch watch);

}  // namespace WindowPresenter

}  // namespace qv::agent
