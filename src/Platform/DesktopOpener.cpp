#include "Platform/DesktopOpener.h"

#include "Platform/ChildProcess.h"
#include "Platform/PlatformLog.h"

namespace qv::platform::DesktopOpener {

bool open(const QUrl& url)
{
    // A relative reference could read as an option of xdg-open.
    if (url.scheme().isEmpty())
        return false;
    const auto started =
        ChildProcess::startDetached(QStringLiteral("xdg-open"), {{url.toString(QUrl::FullyEncoded)}});
    if (!started)
        qCWarning(lcPlatform).noquote() << QStringLiteral("xdg-open não pôde ser iniciado (%1)").arg(started.error().code);
    return started.has_value();
}

}  // namespace qv::platform::DesktopOpener
