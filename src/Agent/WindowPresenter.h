#pragma once

#include <functional>

class QWidget;

namespace qv::agent {

/// Brings an agent window to the front.
namespace WindowPresenter {

/// Whether the window is the active one; the window manager may refuse a background process the focus.
using ActivationCheck = std::function<bool(const QWidget&)>;

/// The window's own answer.
bool isActiveWindow(const QWidget& window);

/// Shows, raises and activates the window, and once more on the next main-loop turn while it is still
/// visible; when it is then not the active window, logs once that it was put in front without focus.
void present(QWidget& window, ActivationCheck isActive);

}  // namespace WindowPresenter

}  // namespace qv::agent
