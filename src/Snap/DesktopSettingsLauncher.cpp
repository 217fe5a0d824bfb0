#include "Snap/DesktopSettingsLauncher.h"

#include <QLoggingCategory>
#include <QStandardPaths>

#include "Platform/ChildProcess.h"
#include "Snap/SnapLog.h"

namespace qv::snap {

DesktopSettingsOpening::~DesktopSettingsOpening() = default;

bool DesktopSettingsLauncher::canOpen() const
{
    return !QStandardPaths::findExecutable(program()).isEmpty();
}

void DesktopSettingsLauncher::open()
{
    platform::ChildProcess::Options options;
    options.arguments = arguments();
    options.nullInput = true;
    const auto started = platform::ChildProcess::startDetached(program(), options);
    if (!started)
        qCWarning(SnapLog::log).noquote()
            << QStringLiteral("desktop settings not opened: %1 (errno %2)").arg(program()).arg(started.error().code);
}

}  // namespace qv::snap
