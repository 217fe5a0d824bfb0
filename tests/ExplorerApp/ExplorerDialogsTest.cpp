#include <functional>
#include <memory>
#include <optional>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QScopeGuard>
#include <QCoro/QCoroTask>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <QLineEdit>
#include <QListWidget>

#include <gtest/gtest.h>

#include "ExplorerCore/FakeFileSystem.h"

#include "Common/LogCapture.h"
#include "Common/WaitUntil.h"
#include "ExplorerApp/ExplorerDialogs.h"
#include "QuorvelleCore/Foundation/L.h"

namespace {

using qv::explorer::ConflictChoice;
using qv::explorerapp::ConflictAnswer;
using qv::explorerapp::ExplorerDialogs;

template <class T>
QCoro::Task<> explorerAlertAnswerInto(QCoro::Task<T> question, std::optional<T>* out)
{
    *out = co_await std::move(question);
}

QCoro::Task<> explorerAlertDoneInto(QCoro::Task<> question, bool* done)
{
    co_await std::move(question);
    *done = true;
}

/// How the test answers a box: a key, or a click on the button of that object name; the check box first when asked.
struct AlertGesture {
    std::optional<Qt::Key> key;
    const char* click = nullptr;
    bool tickApplyToAll = false;
};

class ExplorerDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_window = new QWidget;
        m_window->setObjectName(QStringLiteral("browse"));
        m_window->resize(500, 400);
        m_window->show();
        ASSERT_TRUE(qv::test::waitUntil([&] { return m_window->isVisible(); }));
    }
    void TearDown() override { delete m_window; }

    /// The box of that name once it is on screen.
    QMessageBox* openBox(const char* objectName)
    {
        QMessageBox* box = nullptr;
        qv::test::waitUntil([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* b = qobject_cast<QMessageBox*>(w);
                    b && b->objectName() == QLatin1String(objectName) && b->isVisible())
                    box = b;
            if (!box)
                box = m_window->findChild<QMessageBox*>(QString::fromLatin1(objectName));
            return box && box->isVisible();
        });
        return box;
    }

    void perform(QMessageBox* box, const AlertGesture& gesture)
    {
        if (gesture.tickApplyToAll)
            box->checkBox()->setChecked(true);
        if (gesture.key)
            QTest::keyClick(box, *gesture.key);
        else
            box->findChild<QPushButton*>(QString::fromLatin1(gesture.click))->click();
    }

    /// The offscreen platform remarks on the boxes' fixed sizes.
    qv::test::LogCapture m_platformChatter;
    QPointer<QWidget> m_window;
    std::shared_ptr<ExplorerDialogs> m_dialogs = ExplorerDialogs::windowModal();
};

// Return never presses a destructive button; Escape presses the named button; a click answers for its button.
TEST_F(ExplorerDialogsTest, BooleanQuestionsAnswerTrueOnlyForTheDestructiveClick)
{
    struct Case {
        const char* name;
        const char* box;
        std::function<QCoro::Task<bool>(ExplorerDialogs&, QPointer<QWidget>)> ask;
        AlertGesture gesture;
        bool expected;
    };
    const auto deleteForGood = [](ExplorerDialogs& d, QPointer<QWidget> w) {
        return d.confirmPermanentDelete(w, 3, std::nullopt);
    };
    const auto brokenShortcut = [](ExplorerDialogs& d, QPointer<QWidget> w) {
        return d.askDeleteBrokenShortcut(w, QStringLiteral("Relatório"), false);
    };
    const auto trashAccess = [](ExplorerDialogs& d, QPointer<QWidget> w) { return d.askFullDiskAccess(w); };
    const Case cases[] = {
        {"delete: Return", "explorer.alert.deletePermanently", deleteForGood, {Qt::Key_Return}, false},
        {"delete: Escape", "explorer.alert.deletePermanently", deleteForGood, {Qt::Key_Escape}, false},
        {"delete: click Delete",
         "explorer.alert.deletePermanently",
         deleteForGood,
         {{}, "explorer.delete.confirm"},
         true},
        {"delete: click Cancel",
         "explorer.alert.deletePermanently",
         deleteForGood,
         {{}, "explorer.alert.cancel"},
         false},
        {"shortcut: Return", "explorer.alert.brokenShortcut", brokenShortcut, {Qt::Key_Return}, false},
        {"shortcut: Escape", "explorer.alert.brokenShortcut", brokenShortcut, {Qt::Key_Escape}, false},
        {"shortcut: click Delete",
         "explorer.alert.brokenShortcut",
         brokenShortcut,
         {{}, "explorer.shortcut.broken.delete"},
         true},
        {"trash access: Return", "explorer.alert.trashAccess", trashAccess, {Qt::Key_Return}, false},
        {"trash access: Escape", "explorer.alert.trashAccess", trashAccess, {Qt::Key_Escape}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<bool> answer;
        (void)explorerAlertAnswerInto(c.ask(*m_dialogs, m_window), &answer);
        QMessageBox* box = openBox(c.box);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowModality(), Qt::WindowModal);
        perform(box, c.gesture);
        ASSERT_TRUE(qv::test::waitUntil([&] { return answer.has_value(); }));
        EXPECT_EQ(*answer, c.expected);
    }
}

TEST_F(ExplorerDialogsTest, ConflictAnswersFollowTheButtonsAndTheCheckBox)
{
    struct Case {
        const char* name;
        AlertGesture gesture;
        ConflictAnswer expected;
    };
    const Case cases[] = {
        {"Return keeps both", {Qt::Key_Return}, {ConflictChoice::rename, false}},
        {"Escape stops", {Qt::Key_Escape}, {ConflictChoice::cancelAll, false}},
        {"skip with the box ticked", {{}, "explorer.conflict.skip", true}, {ConflictChoice::skip, true}},
        {"replace", {{}, "explorer.conflict.replace"}, {ConflictChoice::overwrite, false}},
        {"stop clicked, box ticked", {{}, "explorer.conflict.cancelAll", true}, {ConflictChoice::cancelAll, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<ConflictAnswer> answer;
        (void)explorerAlertAnswerInto(m_dialogs->askConflict(m_window, QStringLiteral("fo\u0301to.jpg")), &answer);
        QMessageBox* box = openBox("explorer.alert.conflict");
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->text().contains(QStringLiteral("fo\u0301to.jpg")));
        perform(box, c.gesture);
        ASSERT_TRUE(qv::test::waitUntil([&] { return answer.has_value(); }));
        EXPECT_EQ(*answer, c.expected);
    }
}

// The informative texts: the note after the confirmation, the Trash note only outside the Trash.
TEST_F(ExplorerDialogsTest, InformativeTextsCarryTheirNotes)
{
    using qv::L::text;
    struct Case {
        const char* name;
        std::function<QCoro::Task<bool>(ExplorerDialogs&, QPointer<QWidget>)> ask;
        const char* box;
        QString expected;
    };
    const Case cases[] = {
        {"no note",
         [](ExplorerDialogs& d, QPointer<QWidget> w) { return d.confirmPermanentDelete(w, 3, std::nullopt); },
         "explorer.alert.deletePermanently", text("explorer.delete.confirmMessage")},
        {"a note",
         [](ExplorerDialogs& d, QPointer<QWidget> w) {
             return d.confirmPermanentDelete(w, 3, QStringLiteral("Nota."));
         },
         "explorer.alert.deletePermanently", text("explorer.delete.confirmMessage") + QStringLiteral(" Nota.")},
        {"outside the Trash",
         [](ExplorerDialogs& d, QPointer<QWidget> w) {
             return d.askDeleteBrokenShortcut(w, QStringLiteral("a"), false);
         },
         "explorer.alert.brokenShortcut",
         text("explorer.shortcut.broken.message").arg(QStringLiteral("a")) + u' '
             + text("explorer.shortcut.broken.trashNote")},
        {"inside the Trash",
         [](ExplorerDialogs& d, QPointer<QWidget> w) {
             return d.askDeleteBrokenShortcut(w, QStringLiteral("a"), true);
         },
         "explorer.alert.brokenShortcut", text("explorer.shortcut.broken.message").arg(QStringLiteral("a"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<bool> answer;
        (void)explorerAlertAnswerInto(c.ask(*m_dialogs, m_window), &answer);
        QMessageBox* box = openBox(c.box);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->informativeText(), c.expected);
        QTest::keyClick(box, Qt::Key_Escape);
        ASSERT_TRUE(qv::test::waitUntil([&] { return answer.has_value(); }));
    }
}

// A window that is not on screen gets a free-standing, application-modal alert; closing the window under a
// question ends it as cancelled.
TEST_F(ExplorerDialogsTest, HiddenWindowsAndClosedWindows)
{
    m_window->hide();
    bool done = false;
    (void)explorerAlertDoneInto(m_dialogs->showError(m_window, QStringLiteral("Falhou")), &done);
    QMessageBox* box = openBox("explorer.alert.error");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(box->parentWidget(), nullptr);
    QTest::keyClick(box, Qt::Key_Escape);
    ASSERT_TRUE(qv::test::waitUntil([&] { return done; }));

    m_window->show();
    std::optional<ConflictAnswer> answer;
    (void)explorerAlertAnswerInto(m_dialogs->askConflict(m_window, QStringLiteral("a")), &answer);
    ASSERT_NE(openBox("explorer.alert.conflict"), nullptr);
    m_window->close();
    ASSERT_TRUE(qv::test::waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, (ConflictAnswer{ConflictChoice::cancelAll, false}));
}

// The new-shortcut sheet: window-modal over a window on screen, application-modal without one; Create gives the
// field's text as typed, Escape cancels. The chooser gives the id of the application picked, none for Cancel.
TEST_F(ExplorerDialogsTest, ShortcutSheetAndApplicationChooser)
{
    auto fs = std::make_shared<qv::explorer::FakeFileSystem>();
    struct Case {
        const char* what;
        bool windowShown;
        std::optional<Qt::Key> key;
        std::optional<QString> answer;
        Qt::WindowModality modality;
    };
    const Case cases[] = {
        {"Create over the window", true, std::nullopt, QStringLiteral("início/x y "), Qt::WindowModal},
        {"Escape without a window on screen", false, Qt::Key_Escape, std::nullopt, Qt::ApplicationModal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.windowShown ? m_window->show() : m_window->hide();
        std::optional<std::optional<QString>> answer;
        (void)explorerAlertAnswerInto(m_dialogs->askShortcutTarget(m_window, fs, QStringLiteral("/"),
                                                                   QStringLiteral("/"), QStringLiteral("início/")),
                                      &answer);
        QMessageBox* box = openBox("explorer.newShortcut");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowModality(), c.modality);
        auto* field = box->findChild<QLineEdit*>(QStringLiteral("explorer.newShortcut.path"));
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->text(), "início/");
        field->end(false);
        QTest::keyClicks(field, "x y ");
        if (c.key)
            QTest::keyClick(box, *c.key);
        else
            box->findChild<QPushButton*>(QStringLiteral("explorer.newShortcut.create"))->click();
        ASSERT_TRUE(qv::test::waitUntil([&] { return answer.has_value(); }));
        EXPECT_EQ(*answer, c.answer);
    }

    m_window->show();
    const QList<qv::explorerapp::ApplicationChoice> choices{{"org.example.A", "Editor", ""},
                                                            {"org.example.B", "Editor", ""}};
    const QString note = QStringLiteral("Nenhum aplicativo conhecido");
    for (const bool open : {true, false}) {
        std::optional<std::optional<QString>> chosen;
        (void)explorerAlertAnswerInto(m_dialogs->chooseApplication(m_window, choices, open ? note : QString()),
                                      &chosen);
        QMessageBox* box = openBox("explorer.openWith.chooser");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->informativeText(), open ? note : QString()) << "the note, when there is one, above the list";
        auto* list = box->findChild<QListWidget*>(QStringLiteral("explorer.openWith.list"));
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->count(), 2) << "two entries of one name are both listed";
        list->setCurrentRow(1);
        box->findChild<QPushButton*>(open ? QStringLiteral("explorer.openWith.open")
                                          : QStringLiteral("explorer.openWith.cancel"))
            ->click();
        ASSERT_TRUE(qv::test::waitUntil([&] { return chosen.has_value(); }));
        EXPECT_EQ(*chosen, open ? std::optional<QString>("org.example.B") : std::nullopt);
    }
}

// The folder chooser of a move or copy says what goes and its button says what happens, in the suite's language,
// and says both again when the language changes while it is open; a cancel answers none.
TEST_F(ExplorerDialogsTest, TheFolderChooserFollowsALanguageChange)
{
    const std::optional<QString> before = qv::L::preferredLanguage();
    const auto restore = qScopeGuard([&] {
        qv::L::setPreferredLanguage(before);
        qv::L::applyLocale();
    });
    const QString name = QStringLiteral("nota-ç\u240Acaf\uFFFD.txt");
    for (const auto& [from, to] : {std::pair{QStringLiteral("pt-BR"), QStringLiteral("en")},
                                   std::pair{QStringLiteral("en"), QStringLiteral("pt-BR")}}) {
        SCOPED_TRACE(QString(from + QStringLiteral(" to ") + to).toStdString());
        qv::L::setPreferredLanguage(from);
        qv::L::applyLocale();
        const auto title = [&](const QString& language) {
            return qv::L::string(QStringLiteral("explorer.transfer.chooser.moveOne"), language).arg(name);
        };
        const auto button = [](const QString& language) {
            return qv::L::string(QStringLiteral("explorer.transfer.chooser.moveButton"), language);
        };
        std::optional<std::optional<QString>> chosen;
        (void)explorerAlertAnswerInto(
            m_dialogs->chooseFolder(
                m_window, QDir::tempPath(),
                qv::explorerapp::FolderChooserTexts{
                    [name] { return qv::L::text("explorer.transfer.chooser.moveOne").arg(name); },
                    [] { return qv::L::text("explorer.transfer.chooser.moveButton"); }}),
            &chosen);
        QFileDialog* chooser = nullptr;
        ASSERT_TRUE(qv::test::waitUntil([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QFileDialog*>(w);
                    d && d->objectName() == u"explorer.transfer.chooser" && d->isVisible())
                    chooser = d;
            return chooser != nullptr;
        }));
        EXPECT_EQ(chooser->windowTitle(), title(from));
        EXPECT_EQ(chooser->accessibleName(), title(from));
        EXPECT_EQ(chooser->labelText(QFileDialog::Accept), button(from));
        ASSERT_NE(title(from), title(to));

        qv::L::setPreferredLanguage(to);
        qv::L::applyLocale();
        EXPECT_TRUE(qv::test::waitUntil([&] {
            return chooser->windowTitle() == title(to) && chooser->labelText(QFileDialog::Accept) == button(to);
        })) << chooser->windowTitle().toStdString() << " | " << chooser->labelText(QFileDialog::Accept).toStdString();
        EXPECT_EQ(chooser->accessibleName(), title(to));
        chooser->reject();
        ASSERT_TRUE(qv::test::waitUntil([&] { return chosen.has_value(); }));
        EXPECT_EQ(*chosen, std::nullopt);
    }
}

}  // namespace
