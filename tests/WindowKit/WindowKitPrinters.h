#pragma once

#include <ostream>

#include <QRectF>
#include <QString>

#include "WindowKit/RegisteredWindow.h"
#include "WindowKit/RegistryEvent.h"
#include "WindowKit/SpaceMembership.h"
#include "WindowKit/WindowActionPlan.h"
#include "WindowKit/WindowEvent.h"
#include "WindowKit/WindowHandle.h"
#include "WindowKit/WindowInfo.h"
#include "WindowKit/WindowMatching.h"

// Readable failure messages for the window model.

void PrintTo(const QString& text, std::ostream* os);
void PrintTo(const QRectF& rect, std::ostream* os);

namespace qv::windowkit {

void PrintTo(const WindowHandle& handle, std::ostream* os);
void PrintTo(const WindowInfo& info, std::ostream* os);
void PrintTo(const RegisteredWindow& window, std::ostream* os);
void PrintTo(const WindowMatching::WindowMatch& match, std::ostream* os);
void PrintTo(const WindowEvent& event, std::ostream* os);
void PrintTo(SpaceMembership membership, std::ostream* os);
void PrintTo(WindowActionPlan::Step step, std::ostream* os);

}  // namespace qv::windowkit
