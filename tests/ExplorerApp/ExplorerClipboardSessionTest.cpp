// The window's clipboard state over the test session's clipboard, after another program's copy.
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QProcess>
#include <QUrl>

#include "Common/SessionDisplay.h"
#include "ExplorerApp/ListViewController.h"
#include "ExplorerApp/PasteboardMirror.h"
#include "ExplorerWindowTestSupport.h"
#include "PlatformX11/X11SelectionReader.h"
#include "QuorvelleCoreUI/TabbedWindow.h"

namespace qv::explorerapp::test {
namespace {

/// A window bench whose windows read the session's clipboard through the shared mirror.
struct MirroredBench : ExplorerWindowBench {
    ExplorerWindowController::Services mirrored()
    {
        auto result = services();
        result.clipboardReader = PasteboardMirror::sharedReader();
        return result;
    }
};

/// Another program (xclip) owning the clipboard with one file's URL until it is dropped.
class ForeignFileCopy {
public:
    ~ForeignFileCopy()
    {
        m_xclip.kill();
        m_xclip.waitForFinished();
    }
    [[nodiscard]] bool copy(const QString& path)
    {
        return offer(QStringLiteral("text/uri-list"), QUrl::fromLocalFile(path).toEncoded() + "\r\n");
    }
    /// The bytes as given, well formed or not, as the one target.
    [[nodiscard]] bool offer(const QString& target, const QByteArray& bytes)
    {
        m_xclip.start(QStringLiteral("xclip"),
                      {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                       QStringLiteral("-t"), target, QStringLiteral("-i")});
        if (!m_xclip.waitForStarted())
            return false;
        m_xclip.write(bytes);
        m_xclip.closeWriteChannel();
        return true;
    }

private:
    QProcess m_xclip;
};

// Another program's copy moves the clipboard's change count: the next context update, with no activation, reads the
// clipboard again and turns clipboard content on.
TEST(ExplorerContextClipboardTest, anotherProgramsCopyTurnsClipboardContentOnAtTheNextUpdate)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::onXDisplay());
    MirroredBench bench;
    const QString copied = bench.file(QStringLiteral("copiada ç\nlinha"));
    auto services = bench.mirrored();
    ASSERT_TRUE(services.clipboardReader);
    ExplorerWindowController controller(services, bench.folder(QStringLiteral("destino")), {}, false,
                                        ExplorerWindowMode::browse);
    controller.updateCommandContext();
    ASSERT_TRUE(controller.commandContext());
    const quint64 before = services.clipboardReader->changeCount();

    ForeignFileCopy other;
    ASSERT_TRUE(other.copy(copied));
    ASSERT_TRUE(waitUntil([&] { return services.clipboardReader->changeCount() != before; }));

    controller.updateCommandContext();
    ASSERT_TRUE(waitUntil([&] { return controller.commandContext()->clipboardHasContent; }));
}

// A menu opened in the key window after another program copied files offers Paste at once.
TEST(ExplorerWindowMenuSessionTest, pasteIsEnabledWhenAMenuOpensAfterAnotherProgramsCopy)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::onXDisplay());
    MirroredBench bench;
    const QString copied = bench.file(QStringLiteral("copiada por outro ç"));
    auto services = bench.mirrored();
    ASSERT_TRUE(services.clipboardReader);
    // The clipboard starts with text of our own, which is no file to paste.
    const quint64 start = services.clipboardReader->changeCount();
    QGuiApplication::clipboard()->setText(QStringLiteral("só texto"));
    ASSERT_TRUE(waitUntil([&] { return services.clipboardReader->changeCount() != start; }));
    ExplorerWindowController controller(services, bench.folder(QStringLiteral("destino")), {}, false,
                                        ExplorerWindowMode::browse);
    controller.window()->makeKeyAndOrderFront();
    ASSERT_TRUE(waitUntil([&] { return TabbedWindow::keyWindow() == controller.window(); }));
    ASSERT_FALSE(controller.clipboardHasContent());
    const quint64 count = services.clipboardReader->changeCount();

    ForeignFileCopy other;
    ASSERT_TRUE(other.copy(copied));
    ASSERT_TRUE(waitUntil([&] { return services.clipboardReader->changeCount() != count; }));

    // No activation, no selection change: only the menu opening.
    QMenu menu(controller.window());
    menu.addAction(QStringLiteral("Colar"));
    menu.popup(controller.window()->mapToGlobal(QPoint(20, 20)));
    ASSERT_TRUE(waitUntil([&] { return controller.clipboardHasContent(); }));
    EXPECT_TRUE(controller.validate(explorer::CommandID::paste));
    menu.close();
}

// After a cut in the window, another program's cut of an address whose name holds a NUL byte is pasted: nothing moves
// (neither the file the address stops at nor the window's own cut) and the window says that the address is not a
// file, from the window's Paste and from the listing's alike.
TEST(ExplorerWindowMenuSessionTest, anAddressThatIsNoFileMovesNothingAndIsNamed)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::onXDisplay());
    for (const bool fromListing : {false, true}) {
        SCOPED_TRACE(fromListing ? "the listing's paste" : "the window's paste");
        MirroredBench bench;
        const QString target = bench.file(QStringLiteral("origem/y2"));
        const QString cut = bench.file(QStringLiteral("origem/cortada ç"));
        const QString destination = bench.folder(QStringLiteral("destino"));
        auto services = bench.mirrored();
        ASSERT_TRUE(services.clipboardReader);
        ExplorerWindowController controller(services, destination, {}, false, ExplorerWindowMode::browse);
        ListViewController::CommandServices listing;
        listing.dialogs = bench.dialogs;
        controller.list()->setCommandServices(std::move(listing));
        controller.list()->setClipboard({cut}, explorer::ClipboardMode::cut);
        const quint64 count = services.clipboardReader->changeCount();

        const QByteArray address = QUrl::fromLocalFile(target).toEncoded() + "%00zzz";
        // A cut, as GNOME's file managers offer it.
        ForeignFileCopy other;
        ASSERT_TRUE(other.offer(QStringLiteral("x-special/gnome-copied-files"), "cut\n" + address));
        ASSERT_TRUE(waitUntil([&] { return services.clipboardReader->changeCount() != count; }));
        if (fromListing)
            controller.list()->paste(destination);
        else
            ASSERT_TRUE(controller.perform(explorer::CommandID::paste));

        const QString said =
            QStringLiteral("error: ") + PasteboardMirror::notAFileMessage(QString::fromLatin1(address));
        ASSERT_TRUE(waitUntil([&] { return !bench.dialogs->asked.isEmpty() || !QDir(destination).isEmpty(); }));
        EXPECT_EQ(bench.dialogs->asked, QStringList{said});
        EXPECT_TRUE(QFile::exists(target));
        EXPECT_TRUE(QFile::exists(cut));
        EXPECT_TRUE(QDir(destination).isEmpty());
    }
}

}  // namespace
}  // namespace qv::explorerapp::test
