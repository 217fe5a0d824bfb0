#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include "ExplorerApp/PropertiesModel.h"
#include "ExplorerApp/PropertiesView.h"
#include "ExplorerCore/FolderIconCatalog.h"
#include "PropertiesTestSupport.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::explorerapp {

namespace {

/// A view over a model shown in its own window. Rows of the General tab are read as the user sees them; those of
/// the other tabs, which the tab widget hides while another tab is shown, by their own hidden state.
class PropertiesViewTest : public ::testing::Test {
protected:
    PropertiesViewTest() : model(u"/place/item"_qs), view(model) { view.show(); }

    bool rowShown(const char* name) const
    {
        auto* row = view.findChild<QWidget*>(u"explorer.properties.row."_qs + QString::fromLatin1(name));
        return row && row->isVisible();
    }
    QString value(const char* name) const
    {
        return view.findChild<QLabel*>(u"explorer.properties.value."_qs + QString::fromLatin1(name))->text();
    }
    template <class W>
    W* child(const QString& name) const
    {
        return view.findChild<W*>(name);
    }

    const test::OffscreenLogs logs;
    PropertiesModel model;
    PropertiesView view;
};

}  // namespace

TEST_F(PropertiesViewTest, OnlyTheRowsWithAValueAreThere)
{
    for (const char* row : {"kind", "size", "contains", "created", "modified", "accessed", "permissions", "owner",
                            "group", "tags", "defaultApp", "attributes"})
        EXPECT_FALSE(rowShown(row)) << row;
    EXPECT_TRUE(rowShown("location"));
    EXPECT_EQ(value("location"), u"/place"_qs);
    EXPECT_FALSE(child<QLabel>(u"explorer.properties.failure"_qs)->isVisible());

    model.setMeasuring(true);
    EXPECT_TRUE(rowShown("size"));
    EXPECT_EQ(value("size"), u"\u2026"_qs) << "the ellipsis alone before the first tally";
    model.setSizeText(u"12 KB"_qs);
    EXPECT_EQ(value("size"), u"12 KB\u2026"_qs);
    model.setMeasuring(false);
    EXPECT_EQ(value("size"), u"12 KB"_qs);
    EXPECT_FALSE(rowShown("contains"));

    model.setTags({u"red"_qs, u"blue"_qs});
    EXPECT_EQ(value("tags"), u"red, blue"_qs);

    model.setCanChangeDefaultApp(true);
    EXPECT_TRUE(rowShown("defaultApp")) << "an empty value with the change button";
    EXPECT_TRUE(child<QPushButton>(u"explorer.properties.changeApp"_qs)->isVisible());
    model.setCanChangeDefaultApp(false);
    model.setDefaultApp(u"Viewer"_qs);
    EXPECT_TRUE(rowShown("defaultApp"));
    EXPECT_FALSE(child<QPushButton>(u"explorer.properties.changeApp"_qs)->isVisible());

    model.setHidden(true);
    EXPECT_FALSE(rowShown("attributes")) << "flags not read yet";
    model.setFlagsLoaded(true);
    EXPECT_TRUE(rowShown("attributes"));
    EXPECT_TRUE(child<QCheckBox>(u"explorer.properties.hidden"_qs)->isChecked());

    model.setFailure(u"gone"_qs);
    EXPECT_TRUE(child<QLabel>(u"explorer.properties.failure"_qs)->isVisible());
}

TEST_F(PropertiesViewTest, TabsFollowTheModel)
{
    QTabWidget* tabs = view.tabs();
    EXPECT_TRUE(tabs->isTabVisible(int(PropertiesTab::general)));
    EXPECT_FALSE(tabs->isTabVisible(int(PropertiesTab::details)));
    EXPECT_FALSE(tabs->isTabVisible(int(PropertiesTab::customize)));
    model.setCanChangeIcon(true);
    EXPECT_TRUE(child<QWidget>(u"explorer.properties.row.icon"_qs)->isHidden())
        << "no icon row without the Customize tab";
    model.setShowsDetailsTab(true);
    EXPECT_TRUE(tabs->isTabVisible(int(PropertiesTab::details)));
    EXPECT_TRUE(child<QLabel>(u"explorer.properties.noDetails"_qs)->isHidden()) << "before the lines";
    model.setDetailsLoaded(true);
    EXPECT_FALSE(child<QLabel>(u"explorer.properties.noDetails"_qs)->isHidden());
    model.setDetails({{u"explorer.details.dimensions"_qs, u"7 \u00d7 5"_qs},
                      {u"explorer.details.dpi"_qs, {}},
                      {u"explorer.details.dimensions"_qs, u"again"_qs}});
    EXPECT_TRUE(child<QLabel>(u"explorer.properties.noDetails"_qs)->isHidden());
    EXPECT_EQ(child<QLabel>(u"explorer.properties.detailValue.0"_qs)->text(), u"7 \u00d7 5"_qs);
    EXPECT_EQ(child<QLabel>(u"explorer.properties.detailValue.1"_qs), nullptr) << "an empty value is left out";
    EXPECT_EQ(child<QLabel>(u"explorer.properties.detailValue.2"_qs)->text(), u"again"_qs);
    model.setCanCustomize(true);
    EXPECT_TRUE(tabs->isTabVisible(int(PropertiesTab::customize)));
    EXPECT_FALSE(child<QWidget>(u"explorer.properties.row.icon"_qs)->isHidden());
}

TEST_F(PropertiesViewTest, TheTemplatePickerAsksAndShowsWhatTheModelHolds)
{
    model.setCanCustomize(true);
    QList<std::optional<explorer::FolderTemplate>> asked;
    model.onSelectTemplate = [&](std::optional<explorer::FolderTemplate> value) { asked.append(value); };
    auto* picker = child<QComboBox>(u"explorer.properties.templatePicker"_qs);
    auto* restore = child<QPushButton>(u"explorer.properties.restoreDefault"_qs);
    EXPECT_EQ(picker->currentIndex(), 0);
    EXPECT_EQ(picker->itemText(0), L::string(u"explorer.properties.templateDefault"_qs));
    EXPECT_FALSE(restore->isEnabled());
    model.setInheritedTemplate(explorer::ResolvedFolderTemplate{explorer::FolderTemplate::music, u"/a/Discos"_qs, {}});
    EXPECT_EQ(picker->itemText(0), L::string(u"explorer.properties.templateInherited"_qs)
                                       .arg(u"Discos"_qs, L::string(u"explorer.folderTemplate.music"_qs)));
    Q_EMIT picker->activated(2);
    EXPECT_EQ(picker->currentIndex(), 0) << "the picker shows the model, not the click";
    model.setOwnTemplate(explorer::FolderTemplate::documents);
    EXPECT_EQ(picker->currentIndex(), 2);
    EXPECT_TRUE(restore->isEnabled());
    restore->click();
    Q_EMIT picker->activated(0);
    EXPECT_EQ(asked, (QList<std::optional<explorer::FolderTemplate>>{explorer::FolderTemplate::documents, std::nullopt,
                                                                     std::nullopt}));
    model.setApplyingToSubfolders(true);
    model.setSubfolderProgress(7);
    EXPECT_FALSE(restore->isEnabled());
    EXPECT_FALSE(child<QCheckBox>(u"explorer.properties.applyToSubfolders"_qs)->isEnabled());
    EXPECT_TRUE(picker->isEnabled());
    EXPECT_FALSE(child<QWidget>(u"explorer.properties.walkRow"_qs)->isHidden());
    EXPECT_EQ(child<QLabel>(u"explorer.properties.walkProgress"_qs)->text(),
              L::string(u"explorer.properties.applyingToSubfolders"_qs).arg(7));
    model.setSubfolderReport(u"done"_qs);
    EXPECT_TRUE(child<QWidget>(u"explorer.properties.reportRow"_qs)->isHidden()) << "not while it runs";
    model.setApplyingToSubfolders(false);
    EXPECT_FALSE(child<QWidget>(u"explorer.properties.reportRow"_qs)->isHidden());
}

// Each picker action closes the popup first, then calls its callback once.
TEST_F(PropertiesViewTest, ThePopoverClosesBeforeItsCallbackRuns)
{
    model.setCanCustomize(true);
    model.setCanChangeIcon(true);
    view.tabs()->setCurrentIndex(int(PropertiesTab::customize));
    FolderIconPicker* picker = view.iconPicker();
    int calls = 0;
    const auto closedFirst = [&] {
        ++calls;
        EXPECT_FALSE(model.showsIconPicker());
        EXPECT_FALSE(picker->isVisible());
    };
    std::optional<explorer::FolderIconChoice> picked;
    model.onPickIcon = [&](explorer::FolderIconChoice choice) {
        closedFirst();
        picked = choice;
    };
    model.onPickIconImage = closedFirst;
    model.onRestoreIcon = closedFirst;
    const auto open = [&] {
        child<QPushButton>(u"explorer.properties.changeIcon"_qs)->click();
        ASSERT_TRUE(model.showsIconPicker());
        ASSERT_TRUE(picker->isVisible());
    };
    open();
    const explorer::FolderIconChoice third = explorer::FolderIconCatalog::choices()[2];
    picker->findChild<QToolButton*>(u"explorer.folderIcon.choice."_qs + third.symbol)->click();
    EXPECT_EQ(picked, third);
    open();
    picker->findChild<QPushButton*>(u"explorer.folderIcon.chooseImage"_qs)->click();
    open();
    picker->findChild<QPushButton*>(u"explorer.folderIcon.restore"_qs)->click();
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(picker->findChildren<QToolButton*>().size(), 14);
    open();
    picker->hide();
    EXPECT_FALSE(model.showsIconPicker()) << "a dismissal by the system closes it in the model too";
}

}  // namespace qv::explorerapp
