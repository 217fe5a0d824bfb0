#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>

#include "ClipboardModuleFixture.h"
#include "ClipboardX11/ClipboardPane.h"
#include "ClipboardX11/ClipboardPaneModel.h"
#include "Common/LogCapture.h"
#include "QuorvelleCore/Foundation/ByteCount.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::clipboard {
namespace {

using test::ModuleFixture;

constexpr qint64 MiB = 1048576;

class ClipboardPaneTest : public ::testing::Test, public ModuleFixture {
protected:
    void SetUp() override { L::setPreferredLanguage(QStringLiteral("en")); }
    void TearDown() override { pane.reset(); }

    void storeSettings(const ClipboardSettings& s) { ASSERT_TRUE(settings().save(s, ClipboardSettings::key())); }

    void open()
    {
        if (!module)
            build();
        pane.reset(qobject_cast<ClipboardPane*>(module->makePreferencesPane(ModulePaneContext{}, nullptr)));
        ASSERT_NE(pane, nullptr);
    }

    template <class T>
    T* control(const char* name) const
    {
        return pane->findChild<T*>(QString::fromLatin1(name));
    }

    ClipboardSettings stored() { return settings().load(ClipboardSettings::key(), ClipboardSettings{}); }

    QStringList excludedIDs() const
    {
        QStringList ids;
        for (const QToolButton* button :
             pane->findChildren<QToolButton*>(QStringLiteral("clipboard.prefs.excluded.remove")))
            ids.append(button->accessibleDescription());
        return ids;
    }

    QString effectiveText(double percent, const MemoryBudget& stored)
    {
        MemoryBudget b = stored;
        b.percentOfPhysical = percent / 100;
        return formatByteCount(b.effectiveBytes(8ull << 30),
                               ByteUnits{ByteUnits::kilobytes, ByteUnits::megabytes, ByteUnits::gigabytes});
    }

    std::unique_ptr<ClipboardPane> pane;
    // The offscreen platform says it cannot raise windows.
    qv::test::LogCapture platformNotes;
};

TEST_F(ClipboardPaneTest, thePickersOfferTheirOptionsInOrder)
{
    open();
    struct Case {
        const char* picker;
        QStringList keys;
    };
    const std::vector<Case> cases{
        {"clipboard.prefs.retention",
         {"clipboard.retention.fiveMinutes", "clipboard.retention.fifteenMinutes", "clipboard.retention.oneHour",
          "clipboard.retention.threeHours", "clipboard.retention.oneDay", "clipboard.retention.untilQuit"}},
        {"clipboard.prefs.doubleClick",
         {"clipboard.itemAction.pasteImmediately", "clipboard.itemAction.copyOnly",
          "clipboard.itemAction.copyPlainText"}},
        {"clipboard.prefs.singleClick", {"clipboard.itemAction.copyOnly", "clipboard.itemAction.copyPlainText"}},
        {"clipboard.prefs.panelOpening",
         {"clipboard.prefs.panelOpening.atCursor", "clipboard.prefs.panelOpening.lastPosition"}},
        {"clipboard.prefs.dragImageFormat",
         {"clipboard.prefs.dragImageFormat.png", "clipboard.prefs.dragImageFormat.jpeg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picker);
        const QComboBox* picker = control<QComboBox>(c.picker);
        ASSERT_NE(picker, nullptr);
        EXPECT_FALSE(picker->accessibleName().isEmpty());
        QStringList shown;
        for (int i = 0; i < picker->count(); ++i)
            shown.append(picker->itemText(i));
        QStringList expected;
        for (const QString& key : c.keys)
            expected.append(L::string(key));
        EXPECT_EQ(shown, expected);
    }
    // A choice saves the one member it names.
    control<QComboBox>("clipboard.prefs.retention")->setCurrentIndex(2);
    EXPECT_EQ(stored().retention, RetentionPolicy::oneHour);
    EXPECT_EQ(saves, 1);
}

TEST_F(ClipboardPaneTest, theSliderKeepsADraftAndSavesOnceOnRelease)
{
    open();
    QSlider* slider = control<QSlider>("clipboard.prefs.memoryPercent");
    QLabel* caption = control<QLabel>("clipboard.prefs.memoryCaption");
    ASSERT_TRUE(slider && caption);
    const MemoryBudget budget = module->preferences().budget;
    EXPECT_EQ(slider->value(), 4) << "2 % at half-percent steps";
    EXPECT_EQ(caption->text(),
              QLocale().toString(2.0, 'f', 1) + QStringLiteral(" % \u00B7 ")
                  + L::string(QStringLiteral("clipboard.prefs.effective")).arg(effectiveText(2.0, budget)));

    slider->setSliderDown(true);
    slider->setValue(5);
    slider->setValue(7);
    EXPECT_EQ(saves, 0) << "moving only sets the draft";
    EXPECT_EQ(stored().budget.percentOfPhysical, MemoryBudget{}.percentOfPhysical);
    EXPECT_TRUE(caption->text().startsWith(QLocale().toString(3.5, 'f', 1) + QStringLiteral(" %")));
    EXPECT_TRUE(caption->text().endsWith(
        L::string(QStringLiteral("clipboard.prefs.effective")).arg(effectiveText(3.5, budget))))
        << caption->text().toStdString();
    slider->setSliderDown(false);
    EXPECT_EQ(saves, 1);
    EXPECT_DOUBLE_EQ(stored().budget.percentOfPhysical, 0.035);

    // A step from the keyboard is a whole gesture and saves at once.
    slider->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(saves, 2);
    EXPECT_DOUBLE_EQ(stored().budget.percentOfPhysical, 0.04);
}

TEST_F(ClipboardPaneTest, aShareOffTheGridShowsAsStoredUntilADragEnds)
{
    ClipboardSettings s;
    s.budget.percentOfPhysical = 0.0237;
    storeSettings(s);
    saves = 0;
    open();
    EXPECT_TRUE(control<QLabel>("clipboard.prefs.memoryCaption")
                    ->text()
                    .startsWith(QLocale().toString(2.4, 'f', 1) + QStringLiteral(" %")));
    EXPECT_EQ(saves, 0);
    EXPECT_DOUBLE_EQ(module->preferences().budget.percentOfPhysical, 0.0237);
}

// The cap box counts and shows decimal megabytes, the units of every size the suite writes; the record keeps bytes,
// so a cap stored in other units (the default's 300 MiB) reads as its nearest megabyte until a step saves one.
TEST_F(ClipboardPaneTest, theCapBoxCountsWholeMegabytesInStepsOfTen)
{
    struct Case {
        qint64 stored;
        int shown;
        void (*act)(QSpinBox&);
        qint64 saved;
    };
    const std::vector<Case> cases{
        {300 * MiB, 315, [](QSpinBox& b) { b.stepUp(); }, 325'000'000},
        {100 * MiB + 1, 105, [](QSpinBox& b) { b.stepDown(); }, 95'000'000},
        {100'499'999, 100, [](QSpinBox& b) { b.stepUp(); }, 110'000'000},
        {100'500'000, 101, [](QSpinBox& b) { b.stepUp(); }, 111'000'000},
        // The ends: the whole megabytes inside the record's bounds, a value past them held there.
        {20 * MiB, 21, [](QSpinBox& b) { b.stepUp(); }, 31'000'000},
        {100 * MiB, 105, [](QSpinBox& b) { b.setValue(5); }, 21'000'000},
        {500 * MiB, 524, [](QSpinBox& b) { b.setValue(30); }, 30'000'000},
        {400 * MiB, 419, [](QSpinBox& b) { b.setValue(900); }, 524'000'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        ClipboardSettings s;
        s.budget.absoluteCapBytes = c.stored;
        storeSettings(s);
        pane.reset();
        module.reset();
        open();
        QSpinBox* cap = control<QSpinBox>("clipboard.prefs.memoryCap");
        ASSERT_NE(cap, nullptr);
        EXPECT_EQ(cap->value(), c.shown);
        EXPECT_EQ(cap->text(), QString::number(c.shown) + QStringLiteral(" MB"));
        EXPECT_EQ(cap->minimum(), 21);
        EXPECT_EQ(cap->maximum(), 524);
        EXPECT_EQ(cap->singleStep(), 10);
        EXPECT_EQ(stored().budget.absoluteCapBytes, c.stored) << "showing saves nothing";
        c.act(*cap);
        EXPECT_EQ(stored().budget.absoluteCapBytes, c.saved);
        EXPECT_EQ(cap->text(), QString::number(c.saved / 1'000'000) + QStringLiteral(" MB"));
    }
    // No second size beside the box, in another unit or the same: only the share's and the history's own.
    const QStringList sized{QStringLiteral("clipboard.prefs.memoryCaption"), QStringLiteral("clipboard.prefs.usage")};
    for (const QLabel* label : pane->findChildren<QLabel*>()) {
        EXPECT_TRUE(sized.contains(label->objectName()) || !label->text().endsWith(QLatin1String("B")))
            << label->objectName().toStdString() << ": " << label->text().toStdString();
    }
}

TEST_F(ClipboardPaneTest, excludedApplicationsAreSortedAddedOnceAndRemoved)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("applications/tools")));
    const QString desktopFile = home.filePath(QStringLiteral("applications/tools/editor.desktop"));
    {
        QFile file(desktopFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\nName=Fixture Editor\nExec=/bin/false\n");
    }
    const QByteArray savedHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", home.path().toUtf8());

    ClipboardSettings s;
    s.excludedBundleIDs = {QStringLiteral("zeta.app"), QStringLiteral("alpha.app"), QStringLiteral("mid.app")};
    storeSettings(s);
    open();
    EXPECT_EQ(excludedIDs(),
              (QStringList{QStringLiteral("alpha.app"), QStringLiteral("mid.app"), QStringLiteral("zeta.app")}));

    int asked = 0;
    module->paneModelIfNeeded()->setChooseApplication([&](QWidget*) {
        ++asked;
        return desktopFile;
    });
    QPushButton* add = control<QPushButton>("clipboard.prefs.excludedAdd");
    const int before = saves;
    add->click();
    add->click();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(saves - before, 2) << "an identifier already listed is saved all the same";
    EXPECT_EQ(excludedIDs(), (QStringList{QStringLiteral("alpha.app"), QStringLiteral("mid.app"),
                                          QStringLiteral("tools-editor"), QStringLiteral("zeta.app")}));
    QStringList names;
    for (const QLabel* label : pane->findChildren<QLabel*>(QStringLiteral("clipboard.prefs.excluded.name")))
        names.append(label->text());
    EXPECT_EQ(names, (QStringList{QStringLiteral("alpha.app"), QStringLiteral("mid.app"),
                                  QStringLiteral("Fixture Editor"), QStringLiteral("zeta.app")}))
        << "an application that is not installed shows its identifier";

    // Cancelling, or a file outside the applications folders, changes nothing.
    for (const QString& answer : {QString(), home.filePath(QStringLiteral("elsewhere.desktop"))}) {
        module->paneModelIfNeeded()->setChooseApplication([answer](QWidget*) { return answer; });
        const int saved = saves;
        add->click();
        EXPECT_EQ(saves, saved);
    }

    const auto removeButtons = pane->findChildren<QToolButton*>(QStringLiteral("clipboard.prefs.excluded.remove"));
    ASSERT_EQ(removeButtons.size(), 4);
    EXPECT_EQ(removeButtons[1]->accessibleName(), L::string(QStringLiteral("clipboard.action.remove")));
    removeButtons[1]->click();
    EXPECT_FALSE(stored().excludedBundleIDs.contains(QStringLiteral("mid.app")));
    EXPECT_EQ(excludedIDs().size(), 3);

    if (savedHome.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", savedHome);
}

TEST_F(ClipboardPaneTest, theUsageTextAndClearingFollowTheHistory)
{
    build();
    ASSERT_TRUE(module->start());
    open();
    QLabel* usage = control<QLabel>("clipboard.prefs.usage");
    ASSERT_NE(usage, nullptr);
    // Counted in the suite's language, its plural forms and its digits; a few short copies in bytes, not "0 KB".
    const auto expected = [&](const char* key, qint64 count) {
        return L::count(QString::fromLatin1(key), count, L::locale())
            .arg(QString::number(module->store()->usedBytes()) + QStringLiteral(" bytes"));
    };
    EXPECT_EQ(usage->text(), expected("clipboard.prefs.usage", 0));
    copyText(QStringLiteral("alpha"));
    ASSERT_GT(module->store()->usedBytes(), 0);
    EXPECT_EQ(usage->text(), expected("clipboard.prefs.usage", 1));
    copyText(QStringLiteral("beta"));
    EXPECT_EQ(usage->text(), expected("clipboard.prefs.usage", 2));

    control<QPushButton>("clipboard.prefs.clearNow")->click();
    EXPECT_TRUE(module->store()->items().isEmpty());
    EXPECT_EQ(usage->text(), expected("clipboard.prefs.usage", 0)) << "at once, without confirmation";
}

TEST_F(ClipboardPaneTest, theResetRowFollowsTheOpeningAndTheStoredOrigin)
{
    struct Case {
        const char* name;
        PanelOpening opening;
        std::optional<QPointF> origin;
        bool shown;
        bool enabled;
    };
    const std::vector<Case> cases{
        {"at the cursor", PanelOpening::atCursor, QPointF(1, 2), false, true},
        {"no remembered origin", PanelOpening::lastPosition, std::nullopt, true, false},
        {"a remembered origin", PanelOpening::lastPosition, QPointF(1, 2), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pane.reset();
        fresh();
        ClipboardSettings s;
        s.panelOpening = c.opening;
        s.panelOrigin = c.origin;
        storeSettings(s);
        open();
        const QWidget* row = control<QWidget>("clipboard.prefs.resetPanelPositionRow");
        QPushButton* reset = control<QPushButton>("clipboard.prefs.resetPanelPosition");
        EXPECT_EQ(!row->isHidden(), c.shown);
        EXPECT_EQ(reset->isEnabled(), c.enabled);
        if (c.shown && c.enabled) {
            reset->click();
            EXPECT_FALSE(stored().panelOrigin.has_value());
            EXPECT_FALSE(reset->isEnabled());
        }
    }
}

TEST_F(ClipboardPaneTest, togglesSaveTheirMemberAndEditsAreDroppedOnceTheModuleIsGone)
{
    open();
    QCheckBox* lock = control<QCheckBox>("clipboard.prefs.clearOnLock");
    QCheckBox* remote = control<QCheckBox>("clipboard.prefs.ignoreRemote");
    lock->click();
    remote->click();
    EXPECT_TRUE(stored().clearsOnScreenLock);
    EXPECT_TRUE(stored().ignoresRemoteItems);

    module.reset();
    const int before = saves;
    lock->click();
    control<QSpinBox>("clipboard.prefs.memoryCap")->stepUp();
    control<QPushButton>("clipboard.prefs.clearNow")->click();
    EXPECT_EQ(saves, before);
    EXPECT_TRUE(stored().clearsOnScreenLock);
}

TEST_F(ClipboardPaneTest, everyControlCarriesANameAndAnAccessibleName)
{
    open();
    for (QWidget* widget : pane->findChildren<QWidget*>()) {
        if (!qobject_cast<QAbstractButton*>(widget) && !qobject_cast<QComboBox*>(widget)
            && !qobject_cast<QAbstractSlider*>(widget) && !qobject_cast<QAbstractSpinBox*>(widget))
            continue;
        if (widget->objectName().startsWith(QLatin1String("qt_")))
            continue;
        SCOPED_TRACE(widget->metaObject()->className());
        EXPECT_FALSE(widget->objectName().isEmpty());
        EXPECT_FALSE(widget->accessibleName().isEmpty()) << widget->objectName().toStdString();
    }
}

TEST(ClipboardPaneModelTest, desktopFileIdsComeOnlyFromTheApplicationsFolders)
{
    const QStringList dirs{QStringLiteral("/home/ana/.local/share"), QStringLiteral("/usr/share")};
    struct Case {
        const char* path;
        std::optional<QString> id;
    };
    const std::vector<Case> cases{
        {"/usr/share/applications/org.example.Editor.desktop", QStringLiteral("org.example.Editor")},
        {"/home/ana/.local/share/applications/kde/org.kde.Foo.desktop", QStringLiteral("kde-org.kde.Foo")},
        {"/usr/share/applications/../secret/x.desktop", std::nullopt},
        {"/opt/apps/x.desktop", std::nullopt},
        {"/usr/share/applications/readme.txt", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ClipboardPaneModel::desktopFileID(QString::fromLatin1(c.path), dirs), c.id);
    }
}

}  // namespace
}  // namespace qv::clipboard
