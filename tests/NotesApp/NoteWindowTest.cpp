#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "EditorFixture.h"
#include "NotesApp/EditorViewController.h"
#include "NotesApp/FindReplaceController.h"
#include "NotesApp/FontChooser.h"
#include "NotesApp/NoteWindowController.h"
#include "NotesApp/NotesTextView.h"
#include "NotesApp/StatusBarView.h"
#include "NotesApp/TabController.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Settings/InMemoryStore.h"
#include "QuorvelleCoreUI/TabbedWindow.h"
#include "QuorvelleCoreUI/WindowTabGroup.h"
#include "QvTestPaths.h"

namespace qv::notesapp {
namespace {

using Placement = NoteWindowController::Placement;
using Editor = EditorFixture;

/// A count as the bar writes it: the form the language's plural rules choose, in the language's digits.
QString summary(const char* key, int value)
{
    return L::count(key, value);
}

TEST(StatusBarViewTest, summaryUsesTheSingularKeysAndSkipsUnchangedValues)
{
    StatusBarView bar;
    auto* summaryLabel = bar.findChild<QLabel*>(QStringLiteral("notesStatusSummary"));
    auto* encoding = bar.findChild<QComboBox*>(QStringLiteral("notesStatusEncoding"));
    auto* lineEnding = bar.findChild<QComboBox*>(QStringLiteral("notesStatusLineEnding"));
    auto* zoom = bar.findChild<QToolButton*>(QStringLiteral("notesStatusZoom"));
    ASSERT_TRUE(summaryLabel && encoding && lineEnding && zoom);
    const QString sep = QStringLiteral("  ");
    const QString position = L::string(QStringLiteral("notes.status.position")).arg(2).arg(3);
    bar.setSnapshot({{2, 3}, 0, 1, 1, notes::TextEncoding::utf8, notes::LineEnding::lf, 100});
    EXPECT_EQ(summaryLabel->text(),
              position + sep + summary("notes.status.characters", 1) + sep + summary("notes.status.words", 1));
    const StatusBarView::Snapshot changed{{2, 3}, 4, 10, 0, notes::TextEncoding::utf16LE, notes::LineEnding::crlf, 110};
    bar.setSnapshot(changed);
    EXPECT_EQ(summaryLabel->text(), position + sep + summary("notes.status.selection", 4) + sep
                                        + summary("notes.status.characters", 10) + sep
                                        + summary("notes.status.words", 0));
    EXPECT_EQ(encoding->currentData().toString(), QStringLiteral("utf16LE"));
    EXPECT_EQ(lineEnding->currentData().toString(), QStringLiteral("crlf"));
    EXPECT_EQ(zoom->text(), summary("notes.status.zoom", 110));
    const int updates = bar.labelUpdates();
    bar.setSnapshot(changed);
    EXPECT_EQ(bar.labelUpdates(), updates);
    bar.rebuildMenus();  // shows the same values again in the current language
    EXPECT_EQ(encoding->currentData().toString(), QStringLiteral("utf16LE"));
    // Every control is named for assistive tools.
    for (QWidget* control : std::initializer_list<QWidget*>{summaryLabel, encoding, lineEnding, zoom})
        EXPECT_FALSE(control->accessibleName().isEmpty()) << control->objectName().toStdString();

    std::vector<int> zooms;
    QObject::connect(&bar, &StatusBarView::zoomChosen, [&](int percent) { zooms.push_back(percent); });
    bar.zoomPicked(150);
    bar.zoomPicked(QStringLiteral("actualSize"));
    bar.zoomPicked(QStringLiteral("other"));
    EXPECT_EQ(zooms, (std::vector<int>{150, 100}));
}

TEST(NoteWindowControllerTest, encodingChangesAreUndoableAndLeaveTheTextAlone)
{
    Editor e;
    NoteWindowController* tab = e.tabs->newBlank(Placement::makeNewWindow());
    tab->setEncoding(tab->document().encoding);  // the current one: nothing
    EXPECT_FALSE(tab->document().isDirty);
    NotesTextView* view = tab->editor()->textView();
    view->replaceCharacters({0, 0}, QStringLiteral("abc"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab->document().isDirty; }, 5000));
    tab->setEncoding(notes::TextEncoding::utf16BE);
    EXPECT_TRUE(tab->document().isDirty);
    EXPECT_EQ(tab->note().text, QStringLiteral("abc"));
    view->undo();
    EXPECT_EQ(tab->document().encoding, notes::TextEncoding::utf8);
    EXPECT_EQ(view->string(), QStringLiteral("abc"));
    view->redo();
    EXPECT_EQ(tab->document().encoding, notes::TextEncoding::utf16BE);
    view->undo();
    view->undo();
    EXPECT_EQ(view->string(), QString());
}

TEST(NoteWindowControllerTest, escapeClosesTheFindBarFirst)
{
    Editor e;
    NoteWindowController* tab = e.tabs->newBlank(Placement::makeNewWindow());
    auto* findBar = Editor::control<FindReplaceController>(tab, QStringLiteral("notesFindBar"));
    ASSERT_NE(findBar, nullptr);
    ASSERT_TRUE(tab->perform(NotesAction::find));
    EXPECT_TRUE(findBar->isVisible());
    QTest::keyClick(tab->editor()->textView(), Qt::Key_Escape);
    EXPECT_FALSE(findBar->state().isVisible());
    EXPECT_FALSE(findBar->isVisible());
}

// Assistive tools and tests find every control of a tab by its names.
TEST(NoteWindowControllerTest, everyControlHasAnObjectNameAndAnAccessibleName)
{
    Editor e;
    NoteWindowController* tab = e.tabs->newBlank(Placement::makeNewWindow());
    ASSERT_TRUE(tab->perform(NotesAction::replace));
    QWidget* content = tab->window()->contentWidget();
    ASSERT_NE(content, nullptr);
    QList<QWidget*> controls;
    for (QWidget* widget : content->findChildren<QWidget*>()) {
        if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLineEdit*>(widget)
            || qobject_cast<QComboBox*>(widget) || qobject_cast<QLabel*>(widget)
            || qobject_cast<NotesTextView*>(widget))
            controls << widget;
    }
    controls << tab->window()->tabGroup()->tabBar();
    EXPECT_GE(controls.size(), 14);
    QSet<QString> names;
    for (QWidget* control : std::as_const(controls)) {
        SCOPED_TRACE(control->metaObject()->className());
        EXPECT_FALSE(control->objectName().isEmpty());
        EXPECT_FALSE(control->accessibleName().isEmpty()) << control->objectName().toStdString();
        EXPECT_FALSE(names.contains(control->objectName())) << control->objectName().toStdString();
        names.insert(control->objectName());
    }
}

TEST(NoteWindowControllerTest, printsAtActualSizeAndKeepsTheZoom)
{
    Editor e;
    NoteWindowController* tab = e.tabs->newBlank(Placement::makeNewWindow());
    tab->editor()->setText(QStringLiteral("First printed line\nsecond line\n"));
    tab->editor()->setZoomPercent(150);
    const QString pdf = qv::test::buildPath(u"notes-print-test.pdf");
    QFile::remove(pdf);
    int zoomWhilePrinting = 0;
    QString jobName;
    e.questions->print = [&](QPrinter& printer) {
        zoomWhilePrinting = tab->editor()->zoomPercent();
        jobName = printer.docName();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    tab->notesPrint();
    EXPECT_EQ(zoomWhilePrinting, 100);
    EXPECT_EQ(jobName, tab->displayName());
    EXPECT_EQ(tab->editor()->zoomPercent(), 150);
    EXPECT_FALSE(tab->isPrinting());
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-l"), QStringLiteral("1"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString first = QString::fromUtf8(text.readAllStandardOutput()).split(u'\n').value(0).trimmed();
    EXPECT_EQ(first, QStringLiteral("First printed line"));
}

TEST(NoteWindowControllerTest, twoTabsWithTheStatusBarOnScreen)
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        GTEST_SKIP() << "needs the test session's X server";
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("shopping-list.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("apples\npears\nbread\n");
    file.close();
    Editor e;
    NoteWindowController* first = e.tabs->newBlank(Placement::makeNewWindow());
    first->editor()->setText(QStringLiteral("An untitled note"));
    bool opened = false;
    QObject::connect(e.tabs.get(), &TabController::openFinished, [&] { opened = true; });
    e.tabs->open(path, first->window());
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened; }, 10000));
    ASSERT_EQ(e.tabs->controllers().size(), 2);
    NoteWindowController* second = e.tabs->controllers().last();
    WindowTabGroup* group = second->window()->tabGroup();
    ASSERT_EQ(group, first->window()->tabGroup());
    EXPECT_EQ(group->selectedWindow(), second->window());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(group));
    auto* statusBar = Editor::control<StatusBarView>(second, QStringLiteral("notesStatusBar"));
    ASSERT_NE(statusBar, nullptr);
    EXPECT_TRUE(statusBar->isVisible());
    EXPECT_EQ(group->tabBar()->count(), 2);

    bool listed = false;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QProcess wmctrl;
            wmctrl.start(QStringLiteral("wmctrl"), {QStringLiteral("-l")});
            wmctrl.waitForFinished(5000);
            listed = QString::fromUtf8(wmctrl.readAllStandardOutput()).contains(QStringLiteral("shopping-list.txt"));
            return listed;
        },
        60000));
    QTest::qWait(0);
    const QPixmap shot = group->screen()->grabWindow(group->winId());
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(qv::test::buildPath(u"notes-window-two-tabs.png")));
}

TEST(NoteWindowControllerTest, onlyOneWindowAtATimeKeepsTheSavedFrame)
{
    auto store = std::make_shared<InMemoryStore>();
    TabbedWindow::setFrameStore(store);
    const QRect saved(100, 120, 640, 480);
    TabbedWindow::saveFrame(NoteWindowController::tabbingIdentifier, saved);
    {
        Editor e;
        NoteWindowController* first = e.tabs->newBlank(Placement::makeNewWindow());
        EXPECT_EQ(first->window()->frame().size(), saved.size());
        EXPECT_EQ(first->window()->frameAutosaveName(), NoteWindowController::tabbingIdentifier);
        NoteWindowController* second = e.tabs->newBlank(Placement::makeNewWindow());
        EXPECT_TRUE(second->window()->frameAutosaveName().isEmpty());
        EXPECT_NE(second->window()->frame().topLeft(), first->window()->frame().topLeft());
        const QRect moved(200, 220, 700, 500);
        first->window()->setFrame(moved);
        EXPECT_EQ(TabbedWindow::savedFrame(NoteWindowController::tabbingIdentifier)->size(), moved.size());
    }
    TabbedWindow::setFrameStore(nullptr);
}

TEST(NoteWindowControllerTest, largeTextsCountTheirWordsInTheBackground)
{
    Editor e;
    for (const qsizetype length : {qsizetype(262144), qsizetype(262145)}) {
        SCOPED_TRACE(length);
        QString text;
        while (text.size() < length)
            text += QStringLiteral("word ");
        text.truncate(length);
        NoteWindowController* tab =
            e.tabs->makeController(notes::TextDocument(text, std::nullopt, notes::TextEncoding::utf8,
                                                       notes::LineEnding::lf, false, false, false, QUuid::createUuid()),
                                   Placement::makeNewWindow(), QUuid::createUuid(), std::nullopt);
        const qsizetype words = (length + 4) / 5;
        if (length == 262144) {
            EXPECT_EQ(tab->wordCount(), words);
        } else {
            EXPECT_EQ(tab->wordCount(), 0);
            EXPECT_TRUE(QTest::qWaitFor([&] { return tab->wordCount() == words; }, 10000));
        }
    }
}

TEST(FontChooserTest, sizeFieldReadsTheCFormAndStaysInRange)
{
    struct Case {
        const char* text;
        double stepper;
        double expected;
    };
    const std::array<Case, 7> cases{{
        {"13", 12, 13},
        {"100", 12, 72},
        {"2", 12, 8},
        {"abc", 12.5, 12.5},
        {"nan", 14, 14},
        {"inf", 14, 72},
        {" \t14 ", 12, 14},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(FontChooser::size(QString::fromLatin1(c.text), c.stepper), c.expected);
    }
    QString chosenName;
    double chosenSize = 0;
    FontChooser::Controls sheet = FontChooser::present(nullptr, QStringLiteral("Not Installed Mono"), 12.5,
                                                       [&](const QString& name, double size) {
                                                           chosenName = name;
                                                           chosenSize = size;
                                                       });
    EXPECT_EQ(sheet.sizeField->text(), QStringLiteral("13"));
    sheet.sizeField->setText(QStringLiteral("20"));
    sheet.dialog->accept();
    EXPECT_EQ(chosenName, QStringLiteral("Not Installed Mono"));
    EXPECT_DOUBLE_EQ(chosenSize, 20);
}

// A stored font that is not installed is drawn in the system's fixed font: the box shows that one, and
// confirming without another choice keeps the stored name.
TEST(FontChooserTest, showsTheFontDrawnForANameNotInstalled)
{
    const QString absent = QStringLiteral("Not Installed Mono");
    struct Case {
        const char* name;
        bool choosesAnother;
    };
    for (const Case c : {Case{"left as shown", false}, Case{"another chosen", true}}) {
        SCOPED_TRACE(c.name);
        std::optional<QString> chosen;
        FontChooser::Controls sheet =
            FontChooser::present(nullptr, absent, 13, [&](const QString& name, double) { chosen = name; });
        const QString shown = sheet.namePopUp->currentText();
        EXPECT_NE(shown, absent);
        EXPECT_TRUE(QFontDatabase::families().contains(shown)) << shown.toStdString();
        EXPECT_EQ(sheet.namePopUp->findText(absent), -1);
        QString other;
        if (c.choosesAnother) {
            ASSERT_GE(sheet.namePopUp->count(), 2);
            sheet.namePopUp->setCurrentIndex(sheet.namePopUp->currentIndex() == 0 ? 1 : 0);
            other = sheet.namePopUp->currentText();
        }
        sheet.dialog->accept();
        EXPECT_EQ(chosen, c.choosesAnother ? other : absent);
    }
}

}  // namespace
}  // namespace qv::notesapp
