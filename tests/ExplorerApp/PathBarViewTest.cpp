#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "ExplorerApp/PathBarView.h"
#include "ExplorerApp/PathField.h"
#include "ExplorerCore/DiskFileSystem.h"
#include "ExplorerCore/DriveListing.h"
#include "ExplorerCore/StandardFolderName.h"
#include "Platform/FileNameCodec.h"

namespace {

using qv::explorer::FileEntry;
using qv::explorer::PathCrumb;
using qv::explorerapp::PathBarView;

const QString kMachine = QStringLiteral("Estação");
const QString kMachineURL = QStringLiteral("/.quorvelle-this-computer");

std::shared_ptr<const qv::explorer::FileSystemService> diskFs()
{
    return std::make_shared<const qv::explorer::DiskFileSystem>(qv::explorer::DiskFileSystem::Environment::system());
}

FileEntry entry(const QString& path, bool isDirectory, bool isPackage = false)
{
    FileEntry e;
    e.id = path;
    e.name = path.mid(path.lastIndexOf(u'/') + 1);
    e.isDirectory = isDirectory;
    e.isPackage = isPackage;
    return e;
}

class ExplorerPathBarTest : public ::testing::Test {
protected:
    void SetUp() override { bar.QWidget::show(); }

    PathBarView bar{diskFs(), kMachine, kMachineURL, QStringLiteral("/home/ana"),
                    QStringLiteral("/home/ana/.local/share/Trash/files")};

    QStringList titles() const
    {
        QStringList out;
        for (const PathCrumb& c : bar.crumbs())
            out.append(c.title);
        return out;
    }
};

TEST_F(ExplorerPathBarTest, thisComputerTheRootAndAMountParentShowTheMachineAlone)
{
    for (const QString& folder :
         {QString::fromLatin1(qv::explorer::ComputerLocation::url), QStringLiteral("/"), QStringLiteral("/mnt")}) {
        bar.show(folder);
        EXPECT_EQ(titles(), QStringList{kMachine}) << qPrintable(folder);
        EXPECT_TRUE(bar.overflowButton()->isHidden());
        EXPECT_TRUE(bar.hiddenCrumbs().isEmpty());
    }
    bar.show(QStringLiteral("/mnt/pendrive/fotos"));
    EXPECT_EQ(titles(), (QStringList{kMachine, QStringLiteral("pendrive"), QStringLiteral("fotos")}));
    EXPECT_EQ(bar.crumbs()[1].url, QStringLiteral("/mnt/pendrive"));
    EXPECT_EQ(bar.crumbs()[0].url, kMachineURL);
}

TEST_F(ExplorerPathBarTest, aNameThatIsNotUtf8ShowsItsDisplayedFormAndOpensItsOwnPath)
{
    const QString folder = qv::FileNameCodec::decode(QByteArrayView("/tmp/caf\xe9"));
    bar.show(folder);
    ASSERT_EQ(bar.crumbs().size(), 3);
    EXPECT_EQ(bar.crumbs()[2].title, QStringLiteral("caf\uFFFD"));
    QSignalSpy navigate(&bar, &PathBarView::navigateRequested);
    static_cast<QToolButton*>(bar.crumbViews()[2])->click();
    ASSERT_EQ(navigate.size(), 1);
    EXPECT_EQ(navigate[0][0].toString(), folder);
}

TEST_F(ExplorerPathBarTest, aPhoneStorageRootShowsItsOwnTitleAndItsFoldersByName)
{
    const QString storage = QStringLiteral("/run/user/1000/quorvelle/phones/Quorvelle-1/Interno");
    bar.applyMountRoots({{storage, QStringLiteral("Armazenamento interno")}});
    bar.show(storage + QStringLiteral("/DCIM/Câmera"));
    EXPECT_EQ(titles(), (QStringList{kMachine, QStringLiteral("Armazenamento interno"), QStringLiteral("DCIM"),
                                     QStringLiteral("Câmera")}));
    EXPECT_EQ(bar.crumbs()[1].url, storage);
    bar.applyMachineName(QStringLiteral("Outra"));
    EXPECT_EQ(bar.crumbs()[0].title, QStringLiteral("Outra"));
}

// The trash, and what lies in a trashed folder, read from the trash on: its storage folders make no crumbs, and each
// crumb opens the folder it names. A folder merely named like the trash's storage keeps its crumbs.
TEST_F(ExplorerPathBarTest, theTrashReadsAsItsOwnPlaceAndItsCrumbsOpenWhatTheyName)
{
    const QString trash = QStringLiteral("/home/ana/.local/share/Trash/files");
    const QString trashTitle = *qv::explorer::StandardFolderName::trashTitle(trash, trash);
    struct Case {
        QString folder;
        QStringList titles;
        QStringList urls;
    };
    const Case cases[] = {
        {trash, {kMachine, trashTitle}, {kMachineURL, trash}},
        {trash + QStringLiteral("/Relatórios/março"),
         {kMachine, trashTitle, QStringLiteral("Relatórios"), QStringLiteral("março")},
         {kMachineURL, trash, trash + QStringLiteral("/Relatórios"), trash + QStringLiteral("/Relatórios/março")}},
        {QStringLiteral("/home/ana/.local/share/Trash"),
         {kMachine, QStringLiteral("home"), QStringLiteral("ana"), QStringLiteral(".local"), QStringLiteral("share"),
          QStringLiteral("Trash")},
         {}},
    };
    for (const Case& c : cases) {
        bar.show(c.folder);
        EXPECT_EQ(titles(), c.titles) << qPrintable(c.folder);
        if (c.urls.isEmpty())
            continue;
        QStringList urls;
        for (const PathCrumb& crumb : bar.crumbs())
            urls.append(crumb.url);
        EXPECT_EQ(urls, c.urls) << qPrintable(c.folder);
        QSignalSpy navigate(&bar, &PathBarView::navigateRequested);
        static_cast<QToolButton*>(bar.crumbViews()[1])->click();
        ASSERT_EQ(navigate.size(), 1);
        EXPECT_EQ(navigate[0][0].toString(), trash);
    }
}

struct HidingCase {
    const char* folder;
    const char* file;  // selected, or empty
    int mostHidden;
};

TEST_F(ExplorerPathBarTest, aNarrowBarHidesTheAncestorsNearestTheMachineUpToItsLimit)
{
    const HidingCase cases[] = {
        {"/usr/share/doc/quorvelle/exemplos", "", 4},
        {"/usr/share", "", 1},
        {"/usr/share", "/usr/share/leia-me.txt", 1},
        {"/usr", "", 0},
        {"/usr", "/usr/nota.txt", 0},
    };
    for (const HidingCase& c : cases) {
        bar.show(QString::fromUtf8(c.folder));
        bar.updateSelectedFile(*c.file ? std::optional(entry(QString::fromUtf8(c.file), false)) : std::nullopt);
        bar.resize(40, 28);
        QList<int> expected;
        for (int i = 1; i <= c.mostHidden; ++i)
            expected.append(i);
        EXPECT_EQ(bar.hiddenCrumbs(), expected) << c.folder << " " << c.file;
        EXPECT_EQ(bar.overflowButton()->isHidden(), c.mostHidden == 0) << c.folder;
        // The machine, the folder and the file stay.
        EXPECT_FALSE(bar.crumbViews().first()->isHidden());
        EXPECT_FALSE(bar.crumbViews().last()->isHidden());
        bar.resize(2000, 28);
        EXPECT_TRUE(bar.hiddenCrumbs().isEmpty());
        EXPECT_TRUE(bar.overflowButton()->isHidden());
    }
}

TEST_F(ExplorerPathBarTest, aMiddleWidthHidesOnlyWhatDoesNotFitAndTheOverflowMenuListsItInPathOrder)
{
    bar.show(QStringLiteral("/usr/share/doc/quorvelle/exemplos"));
    bar.resize(2000, 28);
    const QList<QWidget*> views = bar.crumbViews();
    int all = 0;
    for (QWidget* v : views)
        all += v->sizeHint().width();
    // Room for everything but about two crumbs.
    bar.resize(all - views[1]->sizeHint().width() + 16, 28);
    const QList<int> hidden = bar.hiddenCrumbs();
    ASSERT_FALSE(hidden.isEmpty());
    EXPECT_EQ(hidden.first(), 1);
    EXPECT_LT(hidden.size(), 4);

    QSignalSpy navigate(&bar, &PathBarView::navigateRequested);
    std::unique_ptr<QMenu> menu(bar.overflowMenu());
    ASSERT_NE(menu, nullptr);
    QStringList items;
    for (QAction* a : menu->actions())
        items.append(a->text());
    QStringList expected;
    for (const int i : hidden)
        expected.append(bar.crumbs()[i].title);
    EXPECT_EQ(items, expected);
    menu->actions().first()->trigger();
    ASSERT_EQ(navigate.size(), 1);
    EXPECT_EQ(navigate[0][0].toString(), QStringLiteral("/usr"));
}

TEST_F(ExplorerPathBarTest, withNothingHiddenTheOverflowShowsNoMenu)
{
    bar.show(QStringLiteral("/usr/share"));
    bar.resize(2000, 28);
    EXPECT_EQ(bar.overflowMenu(), nullptr);
    bar.overflowButton()->click();
    EXPECT_EQ(bar.findChild<QMenu*>(QStringLiteral("explorer.pathBar.overflowMenu")), nullptr);
}

TEST_F(ExplorerPathBarTest, theSelectedFileIsTheLastCrumbUnlessItIsAPlainFolder)
{
    bar.show(QStringLiteral("/srv/dados"));
    bar.updateSelectedFile(entry(QStringLiteral("/srv/dados/sub"), true));
    EXPECT_EQ(bar.crumbs().size(), 3);
    const QString longName = QStringLiteral("relatório ") + QString(300, u'x') + QStringLiteral(".txt");
    bar.updateSelectedFile(entry(QStringLiteral("/srv/dados/") + longName, false));
    ASSERT_EQ(bar.crumbs().size(), 4);
    EXPECT_TRUE(bar.crumbs().last().isFile);
    auto* label = qobject_cast<QLabel*>(bar.crumbViews().last());
    ASSERT_NE(label, nullptr);
    EXPECT_LE(label->sizeHint().width(), 200);
    EXPECT_TRUE(label->text().contains(QStringLiteral("…")));
    bar.updateSelectedFile(entry(QStringLiteral("/srv/dados/App.app"), true, true));
    EXPECT_TRUE(bar.crumbs().last().isFile);
    // An equal entry leaves the row as it is; showing the same folder keeps the file, another drops it.
    QWidget* before = bar.crumbViews().last();
    bar.updateSelectedFile(entry(QStringLiteral("/srv/dados/App.app"), true, true));
    EXPECT_EQ(bar.crumbViews().last(), before);
    bar.show(QStringLiteral("/srv/dados"));
    EXPECT_TRUE(bar.crumbs().last().isFile);
    bar.show(QStringLiteral("/srv"));
    EXPECT_FALSE(bar.crumbs().last().isFile);
    bar.show(QStringLiteral("/srv/dados"));
    EXPECT_FALSE(bar.crumbs().last().isFile);
    // A file elsewhere than the folder shown is no crumb.
    bar.updateSelectedFile(entry(QStringLiteral("/srv/outro.txt"), false));
    EXPECT_EQ(bar.crumbs().size(), 3);
}

// Names are shown as they are, each on the one line of the bar: markup stays text, and a line break in a name (a
// folder's or the selected file's) shows as a mark instead of breaking the crumb over two lines.
TEST_F(ExplorerPathBarTest, aNameWithMarkupOrALineBreakShowsAsTextOnOneLine)
{
    struct Case {
        const char* folder;
        const char* file;
    };
    for (const Case& c : {Case{"/srv/dados", "<b>negrito <i>x.txt"}, Case{"/srv/dados", "linha\nnova.txt"},
                          Case{"/srv/dados", "linha\r\nnova\u2028fim.txt"}, Case{"/srv/<i>pasta\nnova", "a.txt"}}) {
        SCOPED_TRACE(c.file);
        const QString folder = QString::fromUtf8(c.folder);
        bar.show(folder);
        bar.updateSelectedFile(entry(folder + u'/' + QString::fromUtf8(c.file), false));
        ASSERT_EQ(bar.crumbs().size(), 4);
        const QList<QWidget*> views = bar.crumbViews();
        ASSERT_NE(qobject_cast<QLabel*>(views.last()), nullptr);
        const QFontMetrics metrics(views.last()->font());
        for (QWidget* view : views) {
            QString shown;
            if (auto* label = qobject_cast<QLabel*>(view)) {
                shown = label->text();
                // What the label draws is as wide as its text in plain letters: markup would draw narrower.
                EXPECT_GE(label->sizeHint().width(), metrics.horizontalAdvance(shown)) << qPrintable(shown);
            } else if (auto* button = qobject_cast<QToolButton*>(view)) {
                shown = button->text();
            }
            for (const QChar breaking : {QChar(u'\n'), QChar(u'\r'), QChar(QChar::LineSeparator)})
                EXPECT_FALSE(shown.contains(breaking)) << qPrintable(shown);
            // One line high, as every crumb of a plain name.
            EXPECT_LT(view->sizeHint().height(), 2 * metrics.lineSpacing()) << qPrintable(shown);
        }
    }
}

TEST_F(ExplorerPathBarTest, aClickRightOfTheCrumbsBeginsEditingAndAClickOnACrumbNavigates)
{
    bar.show(QStringLiteral("/usr/share"));
    bar.resize(600, 28);
    QSignalSpy navigate(&bar, &PathBarView::navigateRequested);
    QWidget* usr = bar.crumbViews()[1];
    QTest::mouseClick(usr, Qt::LeftButton, {}, usr->rect().center());
    ASSERT_EQ(navigate.size(), 1);
    EXPECT_EQ(navigate[0][0].toString(), QStringLiteral("/usr"));
    EXPECT_FALSE(bar.isEditing());
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(590, 14));
    EXPECT_TRUE(bar.isEditing());
    auto* field = bar.field();
    EXPECT_EQ(field->text(), QStringLiteral("/usr/share"));
    EXPECT_EQ(field->selectedText(), QStringLiteral("/usr/share"));
    // show() ends editing without telling.
    QSignalSpy ended(&bar, &PathBarView::editingEnded);
    bar.show(QStringLiteral("/usr"));
    EXPECT_FALSE(bar.isEditing());
    EXPECT_TRUE(ended.isEmpty());
}

TEST_F(ExplorerPathBarTest, editingThisComputerStartsEmptyAndASelectedFileStartsWithItsPath)
{
    bar.show(QString::fromLatin1(qv::explorer::ComputerLocation::url));
    bar.beginEditing();
    EXPECT_TRUE(bar.field()->text().isEmpty());
    bar.show(QStringLiteral("/srv"));
    bar.updateSelectedFile(entry(QStringLiteral("/srv/a.txt"), false));
    bar.beginEditing();
    EXPECT_EQ(bar.field()->text(), QStringLiteral("/srv/a.txt"));
}

TEST(ExplorerPathBarTitleTest, theTrashIsNeverCachedAndTheCacheEmptiesAtItsBound)
{
    const QString trash = QStringLiteral("/home/ana/.local/share/Trash/files");
    const qsizetype before = PathBarView::titleCacheSize();
    EXPECT_EQ(PathBarView::localizedTitle(trash, trash), *qv::explorer::StandardFolderName::trashTitle(trash, trash));
    EXPECT_EQ(PathBarView::titleCacheSize(), before);
    EXPECT_EQ(PathBarView::localizedTitle(QStringLiteral("/x/pasta"), std::nullopt), QStringLiteral("pasta"));
    int n = 0;
    while (PathBarView::titleCacheSize() < PathBarView::titleCacheLimit)
        (void)PathBarView::localizedTitle(QStringLiteral("/cache/%1").arg(n++), std::nullopt);
    EXPECT_EQ(PathBarView::titleCacheSize(), 512);
    (void)PathBarView::localizedTitle(QStringLiteral("/cache/again/%1").arg(n), std::nullopt);
    EXPECT_EQ(PathBarView::titleCacheSize(), 1);
    if (const auto desktop = qv::explorer::StandardFolderName::currentDesktop()) {
        EXPECT_EQ(PathBarView::localizedTitle(*desktop, std::nullopt),
                  *qv::explorer::StandardFolderName::override(*desktop, desktop, std::nullopt, std::nullopt));
    }
}

}  // namespace
