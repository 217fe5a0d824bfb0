#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "Common/WaitUntil.h"
#include "ExplorerApp/OperationRunner.h"
#include "ExplorerApp/PathField.h"
#include "ExplorerApp/RecordingExplorerDialogs.h"
#include "ExplorerCore/DiskFileSystem.h"
#include "ExplorerCore/FakeFileSystem.h"
#include "ExplorerCore/UndoStack.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::explorerapp {

namespace {

struct ShortcutFlowResult {
    std::optional<QString> made;
    QStringList asked;
    qsizetype undoEntries = 0;
};

/// The runner's new-shortcut flow in `folder`, the sheet answered in turn by `answers` (none: Cancel).
ShortcutFlowResult runShortcutFlow(const QString& folder, QList<std::optional<QString>> answers)
{
    auto fs = std::make_shared<const explorer::DiskFileSystem>(explorer::DiskFileSystem::Environment::system());
    auto dialogs = std::make_shared<RecordingExplorerDialogs>();
    dialogs->onShortcutTarget = [&answers](const QString&) -> std::optional<QString> {
        return answers.isEmpty() ? std::nullopt : answers.takeFirst();
    };
    explorer::UndoStack undo(explorer::UndoStack::defaultLimit, fs);
    OperationRunner runner({fs, &undo, dialogs, {}, {}, [] {}, {}});
    std::optional<std::optional<QString>> told;
    runner.create(explorer::NewItemKind::shortcut, folder, {}, [&told](std::optional<QString> path) { told = path; });
    EXPECT_EQ(PendingOperations::count(), 0) << "the sheet is not a step of the queue";
    EXPECT_TRUE(qv::test::waitUntil([&] { return told.has_value(); }));
    return {told.value_or(std::nullopt), dialogs->asked, undo.count()};
}

}  // namespace

// A refused target brings the sheet back with the same text after the error; a good one makes the link with one
// undo entry; Cancel makes nothing.
TEST(ShortcutSheetTest, RefusedTargetsReturnToTheSheetAndCancelMakesNothing)
{
    QTemporaryDir root;
    QDir().mkpath(root.filePath("pasta/Relatórios ✓"));
    const QString folder = root.filePath("pasta");
    const auto error = [](const char* key) -> QString {
        return QStringLiteral("error: ") + L::string(QString::fromLatin1(key));
    };
    const auto made = runShortcutFlow(folder, {QStringLiteral("  "), QStringLiteral("/"), QStringLiteral("não existe"),
                                               QStringLiteral("Relatórios ✓")});
    ASSERT_TRUE(made.made);
    EXPECT_EQ(*made.made, folder + "/Relatórios ✓ - " + L::string(QStringLiteral("explorer.shortcut.suffix")));
    EXPECT_EQ(QFileInfo(*made.made).symLinkTarget(), folder + "/Relatórios ✓");
    EXPECT_EQ(made.asked, (QStringList{"shortcut target: ", error("explorer.newShortcut.empty"), "shortcut target:   ",
                                       error("explorer.newShortcut.volumeRoot"), "shortcut target: /",
                                       "error: " + L::string("explorer.newShortcut.notFound").arg("não existe"),
                                       "shortcut target: não existe"}));
    EXPECT_EQ(made.undoEntries, 1);

    const auto cancelled = runShortcutFlow(folder, {QStringLiteral("nada"), std::nullopt});
    EXPECT_FALSE(cancelled.made);
    EXPECT_EQ(cancelled.undoEntries, 0);
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size(), 2);
}

// The path field's inline completion: the rest of a folder's name selected after the caret; Tab and Right keep it,
// Escape and Backspace withdraw it; a deletion suggests nothing until the next typed character, which reuses the
// folder's listing.
TEST(ShortcutSheetTest, PathFieldCompletesFolderNamesInline)
{
    auto fs = std::make_shared<explorer::FakeFileSystem>();
    fs->add(QStringLiteral("/casa/atual/Documents"), true);
    fs->add(QStringLiteral("/casa/atual/Docs.txt"), false);
    fs->add(QStringLiteral("/casa/Músicas"), true);
    struct Case {
        const char* what;
        QString typed;
        int key;
        QString text;
        QString selected;
        int cursor;
        QString shown;
    };
    const Case cases[] = {
        {"Tab keeps the name", "Doc", Qt::Key_Tab, "Documents", "", 9, "uments"},
        {"Right keeps the name", "Doc", Qt::Key_Right, "Documents", "", 9, "uments"},
        {"Escape withdraws it", "Doc", Qt::Key_Escape, "Doc", "", 3, "uments"},
        {"Backspace withdraws it", "Doc", Qt::Key_Backspace, "Doc", "", 3, "uments"},
        {"home's folders after ~/", "~/M", Qt::Key_Tab, "~/Músicas", "", 9, "úsicas"},
        {"an absolute parent", "/casa/M", Qt::Key_Right, "/casa/Músicas", "", 13, "úsicas"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PathField field(fs, QStringLiteral("/casa/atual"), QStringLiteral("/casa"));
        QSignalSpy presented(&field, &PathField::completionsPresented);
        field.show();
        QTest::keyClicks(&field, c.typed);
        ASSERT_TRUE(qv::test::waitUntil([&] { return field.activeSuggestion().has_value(); }));
        EXPECT_EQ(field.selectedText(), c.shown) << "offsets are UTF-16 indices";
        QTest::keyClick(&field, Qt::Key(c.key));
        EXPECT_EQ(field.text(), c.text);
        EXPECT_EQ(field.selectedText(), c.selected);
        EXPECT_EQ(field.cursorPosition(), c.cursor);
        EXPECT_FALSE(field.activeSuggestion());
    }

    PathField field(fs, QStringLiteral("/casa/atual"), QStringLiteral("/casa"));
    QSignalSpy presented(&field, &PathField::completionsPresented);
    field.show();
    QTest::keyClicks(&field, "Docu");
    ASSERT_TRUE(qv::test::waitUntil([&] { return field.activeSuggestion().has_value(); }));
    QTest::keyClick(&field, Qt::Key_Escape);
    QTest::keyClick(&field, Qt::Key_Backspace);
    EXPECT_EQ(field.text(), "Doc") << "a plain deletion";
    const int shown = presented.count();
    QCoreApplication::processEvents();
    EXPECT_EQ(presented.count(), shown) << "nothing is looked for after a deletion";
    EXPECT_FALSE(field.activeSuggestion());
    QTest::keyClicks(&field, "u");
    ASSERT_TRUE(field.activeSuggestion()) << "the listing of the same folder is already there";
    EXPECT_EQ(field.text(), "Documents");
    EXPECT_EQ(field.listingsAsked(), 1);
    field.endCompletion();
    EXPECT_FALSE(field.activeSuggestion());
    field.setText(QStringLiteral("Documents/"));
    QTest::keyClicks(&field, "x");
    QCoreApplication::processEvents();
    EXPECT_EQ(field.text(), "Documents/x");
}

}  // namespace qv::explorerapp
