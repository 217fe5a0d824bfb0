#pragma once

#include <functional>

#include <QSet>

namespace qv::windowkit {

class X11WindowService;

/// The production source of on-screen window numbers for the passing capture: the service's windows (managed
/// clients of a normal or dialog type) that are on the current desktop and not minimised. The service must outlive
/// the returned function. Main thread.
std::function<QSet<quint32>()> x11OnScreenIDs(X11WindowService& service);

}  // namespace qv::windowkit
