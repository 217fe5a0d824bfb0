#include "ClipboardX11/ClipboardModuleFactory.h"

#include <QApplication>
#include <QCursor>
#include <QDBusConnection>
#include <QGuiApplication>
#include <QScreen>

#include "ClipboardX11/ClipboardPanel.h"
#include "ClipboardX11/OwnerSource.h"
#include "ClipboardX11/SystemPasteboardReader.h"
#include "ClipboardX11/SystemPasteboardWriter.h"
#include "ClipboardX11/X11PasteKeys.h"
#include "Platform/DesktopOpener.h"
#include "QuorvelleCore/Foundation/Log.h"
#include "QuorvelleCoreUI/FileRevealer.h"
#include "QuorvelleUI/ModuleServices.h"
#include "QuorvelleUI/ScreenLockObserver.h"
#include "WindowKit/CoordinateSpace.h"
#include "WindowKit/WindowService.h"
#include "WindowKitX11/ScreenFrames.h"

namespace qv::clipboard {

namespace {

constexpr double kPasteDelay = 0.15;

}  // namespace

ClipboardModule::Collaborators systemCollaborators(SettingsStore& settings, windowkit::WindowService& windows)
{
    // The writer asks the reader of the moment for its count; there is none while the module is stopped.
    auto current = std::make_shared<std::weak_ptr<SystemPasteboardReader>>();
    ClipboardModule::Collaborators c{settings};
    c.physicalMemory = ClipboardModule::machinePhysicalMemory();
    c.reader = [&windows, current](qint64 byteCap) -> std::optional<ClipboardModule::Reader> {
        auto options = SystemPasteboardReader::defaultOptions();
        options.byteCap = byteCap;
        auto started = SystemPasteboardReader::start(ownerSource(windows), options);
        if (!started) {
            qCWarning(lcClipboard).noquote()
                << QStringLiteral("leitor da área de transferência: %1").arg(started.error());
            return std::nullopt;
        }
        std::shared_ptr<SystemPasteboardReader> reader = *started;
        *current = reader;
        std::weak_ptr<SystemPasteboardReader> weak = reader;
        return ClipboardModule::Reader{reader, [weak](qint64 bytes) {
                                           if (const auto r = weak.lock())
                                               r->setByteCap(bytes);
                                       }};
    };
    c.writer = std::make_shared<SystemPasteboardWriter>([current]() -> qint64 {
        const auto reader = current->lock();
        return reader ? reader->changeCount() : 0;
    });
    c.keystroke = X11PasteKeys::systemKeystroke(
        kPasteDelay, [&windows] { return windows.isTrusted(); },
        [&windows]() -> std::optional<CGEventKeystroke::Frontmost> {
            const auto focused = windows.focusedWindow();
            if (!focused)
                return std::nullopt;
            return CGEventKeystroke::Frontmost{focused->handle.id.value_or(0), qint64(focused->handle.ownerPID)};
        });
    c.now = [] { return QDateTime::currentDateTimeUtc(); };
    c.panelFactory = [] { return std::make_unique<ClipboardPanel>(); };
    c.frontmostApplicationName = [&windows]() -> std::optional<QString> {
        const auto focused = windows.focusedWindow();
        if (!focused || focused->appName.isEmpty())
            return std::nullopt;
        return focused->appName;
    };
    c.pointer = [] {
        return windowkit::CoordinateSpace::toAppKit(QPointF(QCursor::pos()), windowkit::ScreenFrames::primaryHeight());
    };
    c.beep = [] { QApplication::beep(); };
    c.screenLock = [] { return std::make_unique<ui::ScreenLockObserver>(); };
    c.revealFiles = [](const QList<QUrl>& urls) {
        (void)FileRevealer::reveal(urls, QDBusConnection::sessionBus(), &platform::DesktopOpener::open);
    };
    // The reader names the owner's applications with its source: one listing of the windows a copy.
    return c;
}

std::shared_ptr<ClipboardModule> makeClipboardModule(const agent::ModuleServices& services)
{
    return std::make_shared<ClipboardModule>(systemCollaborators(services.settings, services.windows));
}

}  // namespace qv::clipboard
