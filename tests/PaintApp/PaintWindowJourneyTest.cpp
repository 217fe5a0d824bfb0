// The paint window used as a user uses it, read through the accessibility bus: the pictures opened before, in the
// main menu by the names the window shows; the quick access bar's buttons; the progress panel of a paste that waits
// for the clipboard, named by what it waits for.
#include <fcntl.h>
#include <unistd.h>

#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>

#include "Common/ByteArguments.h"
#include "Common/Journey.h"
#include "Common/SessionDisplay.h"
#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QvTestPaths.h"

namespace qv::paintapp {
namespace {

using qv::test::Accessible;
using qv::test::AccessibleState;

QString spoken(const char* key)
{
    return L::string(QString::fromLatin1(key));
}

QByteArray png(int width, int height, Qt::GlobalColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

/// Writes by the name's bytes, which need not be UTF-8.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    const int fd = ::open(FileNameCodec::encode(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == ssize_t(bytes.size());
    return ::close(fd) == 0 && written;
}

/// The window, once it is active and so takes the keys.
Accessible activeWindow(qv::test::Journey& journey)
{
    return journey.waitFor(journey.application(),
                           [](const Accessible& a) { return a.role() == u"frame" && a.has(AccessibleState::active); });
}

/// A short stroke of the pencil, the tool a new window starts with, across the canvas.
void stroke(qv::test::Journey& journey, const Accessible& window)
{
    const QRect canvas = window.find([](const Accessible& a) { return a.role() == u"graphic"; }).extents();
    ASSERT_FALSE(canvas.isEmpty()) << journey.describe();
    journey.display().drag(canvas.topLeft() + QPoint(6, 6), canvas.topLeft() + QPoint(20, 12));
    ASSERT_TRUE(journey.waitFor([&] { return window.name().endsWith(u'*'); })) << journey.describe();
}

/// Reads the lines of a helper process as they come, each wait bounded.
bool waitForLine(QProcess& process, const QByteArray& start)
{
    for (;;) {
        while (process.canReadLine())
            if (process.readLine().startsWith(start))
                return true;
        if (!process.waitForReadyRead(int(qv::test::Journey::kBound.count())))
            return false;
    }
}

// A user opens three pictures one after the other, one named with an ampersand and one whose name holds a byte that
// is no UTF-8 and a line feed. The window's title shows each name on one line; the main menu's recent pictures list
// the earlier ones by the same names, and choosing one opens it again.
TEST(PaintWindowJourney, theMainMenuReopensRecentPicturesByTheNamesTheWindowShows)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    qv::test::Journey journey;
    ASSERT_TRUE(journey.problem().isEmpty()) << journey.problem().toStdString();
    const QString ampersand = journey.home() + QStringLiteral("/Tom & Jerry.png");
    const QString odd =
        FileNameCodec::decode(QByteArray(FileNameCodec::encode(journey.home()) + QByteArray("/Quadro \xe9\nnovo.png")));
    const QString last = journey.home() + QStringLiteral("/fim.png");
    // QTemporaryDir would not find the name that is not UTF-8 to remove it.
    const auto removeOdd = qScopeGuard([&] { ::unlink(FileNameCodec::encode(odd).constData()); });
    ASSERT_TRUE(writeFile(ampersand, png(3, 2, Qt::red)));
    ASSERT_TRUE(writeFile(odd, png(5, 4, Qt::green)));
    ASSERT_TRUE(writeFile(last, png(7, 6, Qt::blue)));
    // The byte as U+FFFD, the line feed as its picture U+240A.
    const QString oddShown = QString::fromUtf8("Quadro \xEF\xBF\xBD\xE2\x90\x8Anovo.png");

    ASSERT_TRUE(journey.start(QV_PAINT_PATH, {ampersand})) << journey.problem().toStdString();
    const Accessible window = activeWindow(journey);
    ASSERT_FALSE(window.isNull()) << journey.describe();
    ASSERT_TRUE(journey.waitFor([&] { return window.name() == u"Tom & Jerry.png"; })) << journey.describe();
    for (const auto& [path, title] : {std::pair{odd, oddShown}, std::pair{last, QStringLiteral("fim.png")}}) {
        const qv::test::ProgramLine line = qv::test::withByteArguments(QV_PAINT_PATH, {path});
        const qv::test::ProcessResult handed =
            qv::test::runProgram(line.program, line.arguments, journey.environment());
        ASSERT_EQ(handed.exitCode, 0) << handed.err.toStdString();
        ASSERT_TRUE(journey.waitFor([&] { return window.name() == title; }))
            << "want \"" << title.toStdString() << "\"\n"
            << journey.describe();
    }

    for (const QString& shown : {QStringLiteral("Tom & Jerry.png"), oddShown}) {
        ASSERT_TRUE(
            journey.chooseMenuItem(window, {spoken("paint.menu.file"), spoken("paint.command.openRecent"), shown}))
            << "want the recent picture \"" << shown.toStdString() << "\"\n"
            << journey.describe();
        EXPECT_TRUE(journey.waitFor([&] { return window.name() == shown; })) << journey.describe();
    }
    EXPECT_TRUE(journey.isRunning());
}

// The quick access bar beside the menus is there for a screen reader too: its Save, Undo and Redo buttons are on the
// accessibility bus, and Undo pressed after a stroke takes the stroke back and offers Redo.
TEST(PaintWindowJourney, theQuickAccessButtonsAreReadAndPressedThroughTheBus)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    qv::test::Journey journey;
    ASSERT_TRUE(journey.problem().isEmpty()) << journey.problem().toStdString();
    const QString picture = journey.home() + QStringLiteral("/branco.png");
    ASSERT_TRUE(writeFile(picture, png(40, 30, Qt::white)));
    ASSERT_TRUE(journey.start(QV_PAINT_PATH, {picture})) << journey.problem().toStdString();
    const Accessible window = activeWindow(journey);
    ASSERT_FALSE(window.isNull()) << journey.describe();

    const auto button = [&](const char* key) {
        return journey.waitFor(window, [&](const Accessible& a) {
            return a.role() == u"push button" && a.name() == in(key) && a.has(AccessibleState::showing);
        });
    };
    const Accessible save = button("paint.command.save");
    const Accessible undo = button("paint.command.undo");
    const Accessible redo = button("paint.command.redo");
    ASSERT_FALSE(save.isNull() || undo.isNull() || redo.isNull()) << journey.describe();
    // The row above the menus' items, ahead of them.
    const Accessible menuBar = window.find([](const Accessible& a) { return a.role() == u"menu bar"; });
    const Accessible firstMenu = menuBar.find([](const Accessible& a) { return a.role() == u"menu item"; });
    EXPECT_LT(redo.extents().right(), firstMenu.extents().left()) << journey.describe();
    EXPECT_FALSE(undo.has(AccessibleState::enabled));

    ASSERT_NO_FATAL_FAILURE(stroke(journey, window));
    ASSERT_TRUE(journey.waitFor([&] { return undo.has(AccessibleState::enabled); })) << journey.describe();
    EXPECT_FALSE(redo.has(AccessibleState::enabled));
    journey.display().click(undo.center());
    EXPECT_TRUE(journey.waitFor([&] {
        return redo.has(AccessibleState::enabled) && !undo.has(AccessibleState::enabled);
    })) << journey.describe();
    // Save writes the picture, and the window has nothing left unsaved.
    journey.display().click(save.center());
    EXPECT_TRUE(journey.waitFor([&] { return window.name() == u"branco.png"; })) << journey.describe();
    EXPECT_TRUE(journey.isRunning());
}

// Another program puts a picture on the clipboard while the paint window stays in front: Paste becomes available at
// once. The paste waits for that program to send the picture; the user, tired of waiting, closes the window: the
// progress panel shows under the question, named by what it waits for, and goes once the paste ends.
TEST(PaintWindowJourney, theProgressPanelOfAWaitingPasteIsNamedByWhatItWaitsFor)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    qv::test::Journey journey;
    ASSERT_TRUE(journey.problem().isEmpty()) << journey.problem().toStdString();
    const QString picture = journey.home() + QStringLiteral("/branco.png");
    const QString copied = journey.home() + QStringLiteral("/copiada.png");
    ASSERT_TRUE(writeFile(picture, png(40, 30, Qt::white)));
    ASSERT_TRUE(writeFile(copied, png(3, 2, Qt::red)));
    ASSERT_TRUE(journey.start(QV_PAINT_PATH, {picture})) << journey.problem().toStdString();
    const Accessible window = activeWindow(journey);
    ASSERT_FALSE(window.isNull()) << journey.describe();
    // Unsaved work, so that closing asks.
    ASSERT_NO_FATAL_FAILURE(stroke(journey, window));

    QProcess owner;
    owner.setProcessEnvironment(journey.environment());
    owner.start(CLIPOWNER_PATH, {QStringLiteral("--no-map"), QStringLiteral("--png"), copied, QStringLiteral("--hold"),
                                 QStringLiteral("image/png")});
    const auto stopOwner = qScopeGuard([&] {
        owner.kill();
        owner.waitForFinished();
    });
    ASSERT_TRUE(waitForLine(owner, "owner"));
    const Accessible paste = journey.waitFor(window, [](const Accessible& a) {
        return a.name() == spoken("paint.command.paste") && a.role() == u"check box" && a.has(AccessibleState::enabled);
    });
    ASSERT_FALSE(paste.isNull()) << journey.describe();

    ASSERT_TRUE(journey.display().keys(QStringLiteral("ctrl+v")));
    ASSERT_TRUE(waitForLine(owner, "holding image/png"));
    ASSERT_TRUE(journey.display().keys(QStringLiteral("super+w")));
    const Accessible question = journey.waitFor(journey.application(), [](const Accessible& a) {
        return a.role() == u"alert message" && a.has(AccessibleState::showing);
    });
    ASSERT_FALSE(question.isNull()) << journey.describe();

    const QString waitsFor = spoken("paint.progress.working");
    const Accessible panel = journey.waitFor(window, [&](const Accessible& a) {
        return a.name() == waitsFor && a.role() != u"label" && a.has(AccessibleState::showing);
    });
    ASSERT_FALSE(panel.isNull()) << "want the panel named \"" << waitsFor.toStdString() << "\"\n" << journey.describe();
    EXPECT_FALSE(panel.find(QStringLiteral("label"), waitsFor).isNull()) << journey.describe();
    EXPECT_FALSE(
        panel.find([](const Accessible& a) { return a.name() == spoken("paint.progress.indicator"); }).isNull())
        << journey.describe();

    // Kept: the paste goes on, and its end takes the panel away.
    ASSERT_TRUE(journey.waitFor([&] { return question.has(AccessibleState::active); })) << journey.describe();
    ASSERT_TRUE(journey.display().keys(QStringLiteral("Escape")));
    owner.write("answer\n");
    EXPECT_TRUE(journey.waitFor([&] { return !panel.has(AccessibleState::showing); })) << journey.describe();
    // The window is free again: it saves, and has nothing left unsaved.
    ASSERT_TRUE(journey.display().keys(QStringLiteral("ctrl+s")));
    EXPECT_TRUE(journey.waitFor([&] { return window.name() == u"branco.png"; })) << journey.describe();
    EXPECT_TRUE(journey.isRunning());
}

// A user who reads the screen by ear picks Select and drags over the picture: the status bar's selection size is
// read as it shows, a width and a height of the drag.
TEST(PaintWindowJourney, theSelectionSizeIsReadAsItShows)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    qv::test::Journey journey;
    ASSERT_TRUE(journey.problem().isEmpty()) << journey.problem().toStdString();
    const QString picture = journey.home() + QStringLiteral("/branco.png");
    ASSERT_TRUE(writeFile(picture, png(60, 40, Qt::white)));
    ASSERT_TRUE(journey.start(QV_PAINT_PATH, {picture})) << journey.problem().toStdString();
    const Accessible window = activeWindow(journey);
    ASSERT_FALSE(window.isNull()) << journey.describe();
    const Accessible size = journey.waitFor(window, [](const Accessible& a) {
        return a.role() == u"label" && a.name() == spoken("paint.status.selectionLabel");
    });
    ASSERT_FALSE(size.isNull()) << journey.describe();
    EXPECT_EQ(size.description(), QString());

    const Accessible select = journey.waitFor(window, [](const Accessible& a) {
        return a.role() == u"check box" && a.name() == spoken("paint.command.select") && a.has(AccessibleState::showing)
               && a.has(AccessibleState::enabled);
    });
    ASSERT_FALSE(select.isNull()) << journey.describe();
    journey.display().click(select.center());
    ASSERT_TRUE(journey.waitFor([&] { return select.has(AccessibleState::checked); })) << journey.describe();
    const QRect canvas = window.find([](const Accessible& a) { return a.role() == u"graphic"; }).extents();
    ASSERT_FALSE(canvas.isEmpty()) << journey.describe();
    journey.display().drag(canvas.topLeft() + QPoint(8, 8), canvas.topLeft() + QPoint(38, 28));

    // "%1 × %2 px" with a width and a height, in the window's language.
    QString pattern = QRegularExpression::escape(
        spoken("paint.status.selection").arg(QStringLiteral("qvWidth"), QStringLiteral("qvHeight")));
    pattern.replace(QStringLiteral("qvWidth"), QStringLiteral("([0-9]+)"))
        .replace(QStringLiteral("qvHeight"), QStringLiteral("([0-9]+)"));
    const QRegularExpression said(QStringLiteral("^") + pattern + QStringLiteral("$"));
    ASSERT_TRUE(journey.waitFor([&] {
        const QRegularExpressionMatch m = said.match(size.description());
        return m.hasMatch() && m.captured(1).toInt() > 0 && m.captured(2).toInt() > 0;
    })) << "read \""
        << size.description().toStdString() << "\"\n"
        << journey.describe();
    EXPECT_TRUE(journey.isRunning());
}

// The text options come with the first text box, between the ribbon and the canvas.
TEST(PaintWindowJourney, theFirstTextBoxBringsTheTextOptionsUnderTheRibbon)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    qv::test::Journey journey;
    ASSERT_TRUE(journey.problem().isEmpty()) << journey.problem().toStdString();
    const QString picture = journey.home() + QStringLiteral("/folha.png");
    ASSERT_TRUE(writeFile(picture, png(240, 160, Qt::white)));
    ASSERT_TRUE(journey.start(QV_PAINT_PATH, {picture})) << journey.problem().toStdString();
    const Accessible window = activeWindow(journey);
    ASSERT_FALSE(window.isNull()) << journey.describe();
    const Accessible textTool = journey.waitFor(window, [](const Accessible& a) {
        return a.name() == spoken("paint.tool.text") && a.has(AccessibleState::showing)
               && a.has(AccessibleState::enabled);
    });
    ASSERT_FALSE(textTool.isNull()) << journey.describe();
    // The window's only combo boxes are the font's and the size's; on this bus a combo box is named by its text.
    const auto font = [](const Accessible& a) { return a.role() == u"combo box" && a.has(AccessibleState::showing); };
    EXPECT_TRUE(window.find(font).isNull()) << journey.describe();

    journey.display().click(textTool.center());
    const QRect canvas = window.find([](const Accessible& a) { return a.role() == u"graphic"; }).extents();
    ASSERT_FALSE(canvas.isEmpty()) << journey.describe();
    journey.display().drag(canvas.topLeft() + QPoint(10, 10), canvas.topLeft() + QPoint(150, 80));
    const Accessible options = journey.waitFor(window, font);
    ASSERT_FALSE(options.isNull()) << journey.describe();
    const Accessible ribbon = window.find([](const Accessible& a) {
        return a.name() == spoken("paint.ribbon") && a.has(AccessibleState::showing);
    });
    const Accessible view = window.find([](const Accessible& a) {
        return a.name() == spoken("paint.canvas.scrollView") && a.has(AccessibleState::showing);
    });
    ASSERT_FALSE(ribbon.isNull() || view.isNull()) << journey.describe();
    ASSERT_TRUE(journey.waitFor([&] {
        const QRect bar = options.extents();
        return !bar.isEmpty() && bar.top() >= ribbon.extents().bottom() && bar.bottom() <= view.extents().top();
    })) << journey.describe();
    EXPECT_TRUE(journey.isRunning());
}

/// A picture of 3,000 by 2,400 pixels with no two rows alike, far larger than the window and than the screen.
QByteArray largePng()
{
    QImage image(3000, 2400, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); x += 97)
            image.setPixel(x, y, qRgb(y % 256, (x / 97) % 256, 80));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A user scrolls a large picture, goes to full screen through the View menu, scrolls further there and comes back
// the same way: the canvas shows again the part it showed before full screen, both scroll bars where they stood.
TEST(PaintWindowJourney, leavingFullScreenBringsTheCanvasBackToWhereItStood)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    qv::test::Journey journey;
    ASSERT_TRUE(journey.problem().isEmpty()) << journey.problem().toStdString();
    const QString picture = journey.home() + QStringLiteral("/grande.png");
    ASSERT_TRUE(writeFile(picture, largePng()));
    ASSERT_TRUE(journey.start(QV_PAINT_PATH, {picture})) << journey.problem().toStdString();
    const Accessible window = activeWindow(journey);
    ASSERT_FALSE(window.isNull()) << journey.describe();
    const Accessible view = journey.waitFor(window, [](const Accessible& a) {
        return a.name() == spoken("paint.canvas.scrollView") && a.has(AccessibleState::showing);
    });
    ASSERT_FALSE(view.isNull()) << journey.describe();
    // Paged only once the picture is in: the blank canvas shown while it is read scrolls too, and taking the picture
    // in brings the view back to its corner. Its size is read digits only, whatever the language groups them by.
    const auto digits = [](QString text) { return text.remove(QRegularExpression(QStringLiteral("[^0-9]"))); };
    const Accessible size = journey.waitFor(
        window, [&](const Accessible& a) { return digits(a.description()) == u"30002400"; });
    ASSERT_FALSE(size.isNull()) << journey.describe();
    // Told apart by their shape, whatever language names them.
    const auto bar = [&](bool upright) {
        return journey.waitFor(view, [&](const Accessible& a) {
            const QRect place = a.extents();
            return a.role() == u"scroll bar" && a.has(AccessibleState::showing) && !place.isEmpty()
                && (place.height() > place.width()) == upright;
        });
    };
    const Accessible vertical = bar(true);
    const Accessible horizontal = bar(false);
    ASSERT_FALSE(vertical.isNull() || horizontal.isNull()) << journey.describe();

    // A click in each bar's track near its far end pages the canvas on from where it is.
    const auto pageOn = [&] {
        const double wasDown = vertical.value().value_or(0);
        const double wasRight = horizontal.value().value_or(0);
        const QRect down = vertical.extents();
        journey.display().click(QPoint(down.center().x(), down.bottom() - 24));
        const QRect right = horizontal.extents();
        journey.display().click(QPoint(right.right() - 24, right.center().y()));
        return journey.waitFor([&] {
            return vertical.value().value_or(0) > wasDown && horizontal.value().value_or(0) > wasRight;
        });
    };
    ASSERT_TRUE(pageOn()) << journey.describe();
    const QRect frame = window.extents();
    const std::optional<double> top = vertical.value();
    const std::optional<double> left = horizontal.value();

    const QStringList fullScreen{spoken("paint.menu.view"), spoken("paint.command.fullScreen")};
    ASSERT_TRUE(journey.chooseMenuItem(window, fullScreen)) << journey.describe();
    ASSERT_TRUE(journey.waitFor([&] { return window.extents().height() > frame.height(); })) << journey.describe();
    ASSERT_TRUE(pageOn()) << journey.describe();
    ASSERT_TRUE(journey.chooseMenuItem(window, fullScreen)) << journey.describe();
    ASSERT_TRUE(journey.waitFor([&] { return window.extents() == frame; }))
        << "want the window back at " << frame.width() << "x" << frame.height() << "\n"
        << journey.describe();
    EXPECT_TRUE(journey.waitFor([&] { return vertical.value() == top && horizontal.value() == left; }))
        << "want the scroll bars at " << top.value_or(-1) << " and " << left.value_or(-1) << ", they are at "
        << vertical.value().value_or(-1) << " and " << horizontal.value().value_or(-1) << "\n"
        << journey.describe();
    EXPECT_TRUE(journey.isRunning());
}

}  // namespace
}  // namespace qv::paintapp
