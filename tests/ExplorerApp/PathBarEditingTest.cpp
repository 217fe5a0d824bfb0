#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>

#include <QApplication>
#include <QDir>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "Common/AsNobody.h"
#include "ExplorerApp/PathBarView.h"
#include "ExplorerApp/PathCommit.h"
#include "ExplorerApp/PathField.h"
#include "ExplorerCore/DiskFileSystem.h"
#include "Platform/FileNameCodec.h"
#include "QvTestPaths.h"

namespace {

using qv::explorerapp::PathBarView;
using qv::explorerapp::PathCommit;
using qv::explorerapp::PathField;

/// The disk, with lookups of the paths a test holds back waiting until it lets them go.
class GatedDisk final : public qv::explorer::DiskFileSystem {
public:
    GatedDisk() : DiskFileSystem(Environment::system()) {}

    qv::Expected<qv::explorer::FileEntry, qv::explorer::ReadFailure> entry(const QString& path,
                                                                        std::stop_token stop) const override
    {
        std::unique_lock lock(m_mutex);
        ++m_asked;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return !m_held; });
        lock.unlock();
        return DiskFileSystem::entry(path, stop);
    }
    void hold(bool held)
    {
        std::lock_guard lock(m_mutex);
        m_held = held;
        m_changed.notify_all();
    }
    int asked() const
    {
        std::lock_guard lock(m_mutex);
        return m_asked;
    }

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    mutable int m_asked = 0;
    bool m_held = false;
};

void makeFolder(const QString& path)
{
    ASSERT_EQ(::mkdir(qv::FileNameCodec::encode(path).constData(), 0755), 0) << qPrintable(path);
}

void makeFile(const QString& path)
{
    FILE* f = ::fopen(qv::FileNameCodec::encode(path).constData(), "w");
    ASSERT_NE(f, nullptr) << qPrintable(path);
    ::fclose(f);
}

class ExplorerPathEditingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        root = dir.path();
        makeFolder(root + QStringLiteral("/Documentos"));
        makeFolder(root + QStringLiteral("/Downloads"));
        makeFolder(root + QStringLiteral("/Documentos/Sub"));
        makeFolder(root + QStringLiteral("/casa"));
        makeFile(root + QStringLiteral("/Dossiê.txt"));
        makeFile(root + QStringLiteral("/linha\nnova.txt"));
        ASSERT_EQ(::symlink(qv::FileNameCodec::encode(QString(root + QStringLiteral("/Downloads"))).constData(),
                            qv::FileNameCodec::encode(QString(root + QStringLiteral("/atalho"))).constData()),
                  0);
        bar = std::make_unique<PathBarView>(fs, QStringLiteral("Estação"), QStringLiteral("/.quorvelle-this-computer"),
                                            root, std::nullopt);
        bar->setBeep([this] { ++beeps; });
        QObject::connect(bar.get(), &PathBarView::pathRefused, [this] { ++refusals; });
        bar->resize(600, 28);
        bar->show(root);
        bar->QWidget::show();
        bar->beginEditing();
        field()->clear();
    }

    void TearDown() override
    {
        // A listing still out ends before the folder goes.
        if (bar)
            (void)QTest::qWaitFor([&] { return !field()->isListing(); }, 5000);
        fs->hold(false);
    }

    PathField* field() const { return bar->field(); }

    /// Types `text` and waits for the listing it asks for to be presented.
    void type(const QString& text)
    {
        QTest::keyClicks(field(), text);
        // The listing is off the window's thread; a second letter in the same folder presents at once.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !field()->isListing(); }, 5000));
    }

    QString selected() const { return field()->selectedText(); }

    QTemporaryDir dir;
    QString root;
    std::shared_ptr<GatedDisk> fs = std::make_shared<GatedDisk>();
    std::unique_ptr<PathBarView> bar;
    int beeps = 0;
    int refusals = 0;
};

TEST_F(ExplorerPathEditingTest, aTypedBeginningIsCompletedWithTheFirstFolderAndReturnGoesThereSpelledAsOnDisk)
{
    type(QStringLiteral("do"));
    EXPECT_EQ(field()->text(), QStringLiteral("documentos"));
    EXPECT_EQ(selected(), QStringLiteral("cumentos"));
    QSignalSpy navigate(bar.get(), &PathBarView::navigateRequested);
    QTest::keyClick(field(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !navigate.isEmpty(); }, 5000));
    EXPECT_EQ(navigate[0][0].toString(), root + QStringLiteral("/Documentos"));
    EXPECT_FALSE(bar->isEditing());
}

TEST_F(ExplorerPathEditingTest, tabOrRightAcceptsTheSuggestionAndKeepsEditing)
{
    for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Right}) {
        field()->clear();
        type(QStringLiteral("Dow"));
        ASSERT_EQ(selected(), QStringLiteral("nloads"));
        QTest::keyClick(field(), key);
        EXPECT_EQ(field()->text(), QStringLiteral("Downloads"));
        EXPECT_FALSE(field()->hasSelectedText());
        EXPECT_EQ(field()->cursorPosition(), 9);
        EXPECT_TRUE(bar->isEditing());
    }
}

TEST_F(ExplorerPathEditingTest, aComponentEqualToAFolderIgnoringCaseOrEndingInASlashGetsNoSuggestion)
{
    type(QStringLiteral("CASA"));
    EXPECT_EQ(field()->text(), QStringLiteral("CASA"));
    field()->clear();
    type(QStringLiteral("Documentos/"));
    EXPECT_EQ(field()->text(), QStringLiteral("Documentos/"));
    // The next letter completes from the folder the text names.
    type(QStringLiteral("s"));
    EXPECT_EQ(field()->text(), QStringLiteral("Documentos/sub"));
    EXPECT_EQ(selected(), QStringLiteral("ub"));
    // Files never complete.
    field()->clear();
    type(QStringLiteral("Dos"));
    EXPECT_EQ(field()->text(), QStringLiteral("Dos"));
}

TEST_F(ExplorerPathEditingTest, backspaceRemovesTheSuggestionThenATypedLetterWithoutANewSuggestion)
{
    type(QStringLiteral("Docu"));
    ASSERT_EQ(field()->text(), QStringLiteral("Documentos"));
    QTest::keyClick(field(), Qt::Key_Backspace);
    EXPECT_EQ(field()->text(), QStringLiteral("Docu"));
    QTest::keyClick(field(), Qt::Key_Backspace);
    QTest::qWait(50);
    EXPECT_EQ(field()->text(), QStringLiteral("Doc"));
    EXPECT_FALSE(field()->hasSelectedText());
}

TEST_F(ExplorerPathEditingTest, escapeDismissesTheSuggestionThenEndsEditingAndTellsTheWindow)
{
    QSignalSpy ended(bar.get(), &PathBarView::editingEnded);
    type(QStringLiteral("Docu"));
    QTest::keyClick(field(), Qt::Key_Escape);
    EXPECT_EQ(field()->text(), QStringLiteral("Docu"));
    EXPECT_TRUE(bar->isEditing());
    EXPECT_TRUE(ended.isEmpty());
    QTest::keyClick(field(), Qt::Key_Escape);
    EXPECT_FALSE(bar->isEditing());
    EXPECT_EQ(ended.size(), 1);
}

TEST_F(ExplorerPathEditingTest, undoAndRedoNeverSuggest)
{
    type(QStringLiteral("Dow"));
    QTest::keyClick(field(), Qt::Key_Backspace);  // the suggestion
    QTest::keyClick(field(), Qt::Key_Backspace);  // "w"
    ASSERT_EQ(field()->text(), QStringLiteral("Do"));
    QTest::keyClick(field(), Qt::Key_Z, Qt::ControlModifier);
    QTest::qWait(50);
    EXPECT_FALSE(field()->hasSelectedText());
    EXPECT_FALSE(field()->activeSuggestion().has_value());
}

TEST_F(ExplorerPathEditingTest, noSuggestionIsInsertedWhileAnInputMethodComposes)
{
    field()->setText(QStringLiteral("D"));
    QSignalSpy presented(field(), &PathField::completionsPresented);
    // "o" is committed while "w" is still being composed.
    QInputMethodEvent composing(QStringLiteral("w"), {});
    composing.setCommitString(QStringLiteral("o"));
    QApplication::sendEvent(field(), &composing);
    ASSERT_TRUE(field()->isComposing());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !presented.isEmpty(); }, 5000));
    EXPECT_EQ(field()->text(), QStringLiteral("Do"));
    EXPECT_FALSE(field()->activeSuggestion().has_value());
    // Once the composition is committed the suggestion comes.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("w"));
    QApplication::sendEvent(field(), &commit);
    EXPECT_FALSE(field()->isComposing());
    EXPECT_EQ(field()->text(), QStringLiteral("Downloads"));
    EXPECT_EQ(selected(), QStringLiteral("nloads"));
}

TEST_F(ExplorerPathEditingTest, theFieldsOwnCompletionCommandDoesNothing)
{
    EXPECT_EQ(field()->completer(), nullptr);
    field()->setText(QStringLiteral("Doc"));
    for (const auto& [key, modifiers] : {std::pair{Qt::Key_Escape, Qt::AltModifier},
                                         std::pair{Qt::Key_Space, Qt::ControlModifier}}) {
        QTest::keyClick(field(), key, modifiers);
        EXPECT_EQ(field()->text(), QStringLiteral("Doc"));
        EXPECT_TRUE(bar->isEditing());
    }
}

TEST_F(ExplorerPathEditingTest, returnResolvesTheTypedPathLikeTheCommitTable)
{
    struct Case {
        QString typed;
        QString folder;  // navigated to; empty: a beep, or the window told why
    };
    const Case cases[] = {
        {QStringLiteral("  Documentos//  "), root + QStringLiteral("/Documentos")},
        {QStringLiteral("Documentos/Sub/.."), root + QStringLiteral("/Documentos")},
        {QStringLiteral("~"), root},
        {QStringLiteral("~/casa"), root + QStringLiteral("/casa")},
        {QStringLiteral("/"), QStringLiteral("/")},
        {QStringLiteral(".."), QDir(root + QStringLiteral("/..")).absolutePath()},
        {QStringLiteral("atalho"), root + QStringLiteral("/Downloads")},
        {QStringLiteral("Estação"), QString()},
        {QStringLiteral("   "), QString()},
        {QStringLiteral("casa") + QChar(0) + QStringLiteral("x"), QString()},
        {QStringLiteral("ca\u0007sa"), QString()},
    };
    for (const Case& c : cases) {
        bar->show(root);
        bar->beginEditing();
        field()->setText(c.typed);
        QSignalSpy navigate(bar.get(), &PathBarView::navigateRequested);
        const int beepsBefore = beeps + refusals;
        QTest::keyClick(field(), Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !navigate.isEmpty() || beeps + refusals > beepsBefore; }, 5000))
            << qPrintable(c.typed);
        if (c.folder.isEmpty()) {
            EXPECT_TRUE(navigate.isEmpty()) << qPrintable(c.typed);
            EXPECT_TRUE(bar->isEditing());
            EXPECT_EQ(field()->text(), c.typed);
        } else {
            ASSERT_EQ(navigate.size(), 1) << qPrintable(c.typed);
            EXPECT_EQ(navigate[0][0].toString(), c.folder) << qPrintable(c.typed);
        }
    }
}

TEST_F(ExplorerPathEditingTest, aFilePathShowsItsFolderAndOpensTheFile)
{
    field()->setText(QStringLiteral("linha\nnova.txt"));
    QSignalSpy navigate(bar.get(), &PathBarView::navigateRequested);
    QSignalSpy open(bar.get(), &PathBarView::openFileRequested);
    ASSERT_TRUE(bar->isEditing());
    QTest::keyClick(field(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !open.isEmpty() || beeps > 0; }, 5000)) << bar->isEditing() << bar->isResolving();
    ASSERT_EQ(beeps, 0);
    ASSERT_EQ(navigate.size(), 1);
    EXPECT_EQ(navigate[0][0].toString(), root);
    EXPECT_EQ(open[0][0].value<qv::explorer::FileEntry>().name, QStringLiteral("linha\nnova.txt"));
}

TEST_F(ExplorerPathEditingTest, ofTwoReturnsOnlyTheSecondLookupActs)
{
    fs->hold(true);
    QSignalSpy navigate(bar.get(), &PathBarView::navigateRequested);
    field()->setText(QStringLiteral("casa"));
    QTest::keyClick(field(), Qt::Key_Return);
    field()->setText(QStringLiteral("Downloads"));
    QTest::keyClick(field(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fs->asked() == 2; }, 5000));
    fs->hold(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !navigate.isEmpty(); }, 5000));
    QTest::qWait(50);
    ASSERT_EQ(navigate.size(), 1);
    EXPECT_EQ(navigate[0][0].toString(), root + QStringLiteral("/Downloads"));
}

TEST_F(ExplorerPathEditingTest, aClickAwayWhileALookupRunsKeepsTheFieldAndANameThatIsNotThereIsTold)
{
    QLineEdit elsewhere;
    elsewhere.show();
    bar->QWidget::activateWindow();
    fs->hold(true);
    QSignalSpy ended(bar.get(), &PathBarView::editingEnded);
    field()->setText(QStringLiteral("nada-aqui"));
    QTest::keyClick(field(), Qt::Key_Return);
    ASSERT_TRUE(bar->isResolving());
    QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
    QApplication::sendEvent(field(), &out);
    EXPECT_TRUE(bar->isEditing());
    fs->hold(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return refusals == 1; }, 5000));
    EXPECT_EQ(beeps, 0);
    EXPECT_TRUE(bar->isEditing());
    EXPECT_EQ(field()->text(), QStringLiteral("nada-aqui"));
    EXPECT_TRUE(ended.isEmpty());
    // With no lookup out, the keyboard leaving ends editing and tells the window.
    QApplication::sendEvent(field(), &out);
    EXPECT_FALSE(bar->isEditing());
    EXPECT_EQ(ended.size(), 1);
}

TEST_F(ExplorerPathEditingTest, aFolderNamedInBytesThatAreNotUtf8CompletesAndOpens)
{
    const QString odd = qv::FileNameCodec::decode(QByteArrayView("caf\xe9-pasta"));
    makeFolder(root + u'/' + odd);
    type(QStringLiteral("caf"));
    EXPECT_EQ(field()->text(), odd);
    QSignalSpy navigate(bar.get(), &PathBarView::navigateRequested);
    QTest::keyClick(field(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !navigate.isEmpty() || beeps > 0; }, 5000));
    ASSERT_EQ(beeps, 0) << qPrintable(field()->text().toUtf8().toHex()) << " " << bar->isEditing();
    EXPECT_EQ(qv::FileNameCodec::encode(navigate[0][0].toString()),
              qv::FileNameCodec::encode(root) + QByteArray("/caf\xe9-pasta"));
    // QTemporaryDir cannot remove a name that is not UTF-8.
    EXPECT_EQ(::rmdir(qv::FileNameCodec::encode(QString(root + u'/' + odd)).constData()), 0);
}

// Run as an unprivileged user (below), the field completes nothing in a folder it cannot list.
TEST(ExplorerPathEditingUnprivilegedTest, anUnreadableCompletionFolderGivesNoSuggestion)
{
    const QByteArray child = qgetenv("QV_PATHBAR_UNREADABLE");
    if (child.isEmpty()) {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root to run the check as the user nobody";
        QTemporaryDir dir(QStringLiteral("/tmp/qv-pathbar-XXXXXX"));
        ASSERT_TRUE(dir.isValid());
        ASSERT_EQ(::chmod(qv::FileNameCodec::encode(dir.path()).constData(), 0755), 0);
        const QString locked = dir.path() + QStringLiteral("/fechada");
        makeFolder(locked);
        makeFolder(locked + QStringLiteral("/Documentos"));
        ASSERT_EQ(::chmod(qv::FileNameCodec::encode(locked).constData(), 0700), 0);
        qv::test::expectPassesAsNobody(QStringLiteral("ExplorerPathEditingUnprivilegedTest.*"),
                                       {{QStringLiteral("QV_PATHBAR_UNREADABLE"), locked}});
        return;
    }
    ASSERT_NE(::geteuid(), 0u);
    const QString locked = QString::fromLocal8Bit(child);
    auto fs = std::make_shared<const qv::explorer::DiskFileSystem>(qv::explorer::DiskFileSystem::Environment::system());
    PathBarView bar(fs, QStringLiteral("Estação"), QStringLiteral("/.quorvelle-this-computer"), QStringLiteral("/"),
                    std::nullopt);
    bar.show(locked);
    bar.beginEditing();
    PathField* field = bar.field();
    field->clear();
    QSignalSpy presented(field, &PathField::completionsPresented);
    QTest::keyClicks(field, QStringLiteral("Doc"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return presented.size() >= 1; }, 5000));
    QTest::qWait(50);
    EXPECT_EQ(field->text(), QStringLiteral("Doc"));
    EXPECT_FALSE(field->activeSuggestion().has_value());
}

TEST(ExplorerPathCommitTest, qvctlPrintsWhatReturnDoes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    makeFolder(dir.path() + QStringLiteral("/pasta"));
    makeFile(dir.path() + QStringLiteral("/nota.txt"));
    struct Case {
        QString text;
        QString line;
        int exit;
    };
    const Case cases[] = {
        {QStringLiteral("pasta/"), QStringLiteral("navigate ") + dir.path() + QStringLiteral("/pasta"), 0},
        {QStringLiteral("nota.txt"),
         QStringLiteral("open %1/nota.txt in %1").arg(dir.path()), 0},
        {QStringLiteral("nada"), QStringLiteral("beep"), 1},
        {QStringLiteral(" "), QStringLiteral("beep"), 1},
    };
    for (const Case& c : cases) {
        QProcess p;
        p.start(QVCTL_PATH, {QStringLiteral("explorer"), QStringLiteral("path-commit"), c.text, QStringLiteral("--in"),
                             dir.path()});
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), c.line) << qPrintable(c.text);
        EXPECT_EQ(p.exitCode(), c.exit) << qPrintable(c.text);
    }
}

}  // namespace
