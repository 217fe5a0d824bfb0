#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "ExplorerApp/PickFolderBarView.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCoreUI/RerurToolTip.h"

namespace {

using qv::explorerapp::PickFolderBarView;

QString chosenLine(const QString& name)
{
    return qv::L::string(QStringLiteral("explorer.pickFolder.chosen")).arg(name);
}

TEST(PickFolderBarViewTest, theFolderIsNamedByItsLastComponentAndItsPathIsTheTooltip)
{
    const QString undecodable = qv::FileNameCodec::decode(QByteArrayLiteral("/srv/caf\xe9"));
    struct Case {
        QString folder;
        QString name;
        QString path;
    };
    const Case cases[] = {
        {QStringLiteral("/home/ana/Relatórios"), QStringLiteral("Relatórios"), QStringLiteral("/home/ana/Relatórios")},
        {QStringLiteral("/home/ana/Fotos/"), QStringLiteral("Fotos"), QStringLiteral("/home/ana/Fotos")},
        {QStringLiteral("/"), QStringLiteral("/"), QStringLiteral("/")},
        {QStringLiteral("/tmp/linha\nnova"), QStringLiteral("linha\nnova"), QStringLiteral("/tmp/linha\nnova")},
        {undecodable, undecodable.mid(5), undecodable},
    };
    PickFolderBarView bar;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        bar.showChosen(c.folder);
        EXPECT_EQ(bar.chosenText(), chosenLine(c.name));
        EXPECT_EQ(qv::rerurToolTip(bar.label()), c.path);
    }
}

TEST(PickFolderBarViewTest, anUnchangedFolderTouchesNothingAndALongNameIsCutInTheMiddle)
{
    // Inside a window, as a window lays it out.
    QWidget window;
    window.resize(400, PickFolderBarView::kHeight);
    PickFolderBarView& bar = *new PickFolderBarView(&window);
    bar.setGeometry(0, 0, 400, PickFolderBarView::kHeight);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QString longName = QString(200, u'x') + QStringLiteral("fim");
    bar.showChosen(QStringLiteral("/dados/") + longName);
    EXPECT_TRUE(bar.label()->text().contains(QChar(0x2026)));
    EXPECT_TRUE(bar.label()->text().endsWith(QStringLiteral("fim")));
    EXPECT_LE(bar.label()->geometry().right(), bar.cancelButton()->geometry().left());
    EXPECT_TRUE(bar.cancelButton()->isVisible());
    EXPECT_TRUE(bar.selectButton()->isVisible());

    qv::setRerurToolTip(bar.label(), QStringLiteral("mexido"));
    bar.showChosen(QStringLiteral("/dados/") + longName);
    EXPECT_EQ(qv::rerurToolTip(bar.label()), QStringLiteral("mexido"));
}

TEST(PickFolderBarViewTest, thePressesAreReported)
{
    PickFolderBarView bar;
    QSignalSpy selected(&bar, &PickFolderBarView::selectPressed);
    QSignalSpy cancelled(&bar, &PickFolderBarView::cancelPressed);
    bar.selectButton()->click();
    bar.cancelButton()->click();
    EXPECT_EQ(selected.size(), 1);
    EXPECT_EQ(cancelled.size(), 1);
    EXPECT_EQ(bar.cancelButton()->text(), qv::L::string(QStringLiteral("explorer.pickFolder.cancel")));
    EXPECT_EQ(bar.selectButton()->text(), qv::L::string(QStringLiteral("explorer.pickFolder.select")));
}

}  // namespace
