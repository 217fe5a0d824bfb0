#include <atomic>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QThread>
#include <QToolButton>

#include "QuorvelleCore/Foundation/L.h"
#include "SatellitePaneFixture.h"
#include "Satellites/PaintModule.h"
#include "Satellites/PaintPane.h"
#include "Satellites/SatellitePaneModels.h"

namespace qv::satellites::test {
namespace {

using paint::ImageFormat;
using paint::PaintSettings;

const QList<ImageFormat> kWithoutGifOrHeic{ImageFormat::png, ImageFormat::jpeg, ImageFormat::bmp, ImageFormat::tiff};

/// The pane on a system that cannot write GIF or HEIC, as the encoders the process has not installed say.
class PaintPaneTest : public SatellitePaneFixture {
protected:
    void SetUp() override
    {
        SatellitePaneFixture::SetUp();
        ASSERT_FALSE(paint::ImageEncoders::system().canWrite(ImageFormat::heic));
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override
    {
        QLocale::setDefault(QLocale::system());
        SatellitePaneFixture::TearDown();
    }

    void build()
    {
        module = std::make_unique<PaintModule>(installer, registrar, *store);
        pane = std::make_unique<PaintPane>(module->paneModel(), ModulePaneContext{}, kWithoutGifOrHeic);
    }
    template <class T = QWidget>
    T* find(const QString& name) const
    {
        return pane->findChild<T*>(name);
    }
    QLineEdit* field(const char* name) const { return find<QLineEdit>(QString::fromLatin1(name)); }
    /// Types `text` over the field's and presses Return.
    void commit(const char* name, const QString& text)
    {
        QLineEdit* edit = field(name);
        ASSERT_NE(edit, nullptr) << name;
        edit->setText(text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    QJsonObject record() const { return stored(PaintSettings::key()); }

    std::unique_ptr<PaintModule> module;
    std::unique_ptr<PaintPane> pane;
};

TEST_F(PaintPaneTest, EveryControlIsNamedInBothLanguages)
{
    for (const char* language : {"en", "pt-BR"}) {
        L::setPreferredLanguage(QString::fromLatin1(language));
        build();
        expectNamedAndTranslated(*pane);
        EXPECT_EQ(find<QComboBox>(QStringLiteral("paint.pane.antialiasing"))->itemText(3),
                  L::string(QStringLiteral("paint.antialias.strong"), QString::fromLatin1(language)));
    }
}

// Typed values outside their ranges are stored clamped and shown so.
// The wheel over a picker that does not have the focus is the page's, to scroll: no setting changes.
TEST_F(PaintPaneTest, TheWheelChangesNoControlWithoutTheFocus)
{
    build();
    const auto before = memory->data(PaintSettings::key());
    EXPECT_EQ(wheelTakersWithoutFocus(*pane), QStringList());
    EXPECT_EQ(memory->data(PaintSettings::key()), before);
}

TEST_F(PaintPaneTest, DimensionsAndUndoLevelsAreStoredAndShownClamped)
{
    build();
    const struct {
        const char* field;
        const char* member;
        const char* typed;
        qint64 stored;
    } cases[] = {
        {"paint.pane.newWidth", "newWidth", "0", 1},         {"paint.pane.newWidth", "newWidth", "-40", 1},
        {"paint.pane.newWidth", "newWidth", "25000", 20000}, {"paint.pane.newWidth", "newWidth", "640", 640},
        {"paint.pane.newHeight", "newHeight", "0", 1},       {"paint.pane.newHeight", "newHeight", "25,000", 20000},
        {"paint.pane.undoLevels", "undoLevels", "0", 1},     {"paint.pane.undoLevels", "undoLevels", "999", 200},
    };
    for (const auto& c : cases) {
        commit(c.field, QString::fromLatin1(c.typed));
        EXPECT_EQ(record().value(QLatin1String(c.member)).toInteger(), c.stored) << c.field << " " << c.typed;
        EXPECT_EQ(field(c.field)->text(), QLocale().toString(c.stored)) << c.field << " " << c.typed;
    }
}

TEST_F(PaintPaneTest, TheUndoStepperStopsAtItsEnds)
{
    build();
    auto button = [&](const char* end) {
        return find<QToolButton>(QStringLiteral("paint.pane.undoLevels.stepper.") + QString::fromLatin1(end));
    };
    commit("paint.pane.undoLevels", QStringLiteral("200"));
    EXPECT_FALSE(button("increment")->isEnabled());
    button("decrement")->click();
    EXPECT_EQ(record().value(u"undoLevels").toInteger(), 199);
    EXPECT_EQ(field("paint.pane.undoLevels")->text(), QStringLiteral("199"));
    commit("paint.pane.undoLevels", QStringLiteral("1"));
    EXPECT_FALSE(button("decrement")->isEnabled());
    button("increment")->click();
    EXPECT_EQ(record().value(u"undoLevels").toInteger(), 2);
}

// Automatic off is 10 px whatever was fixed before; while automatic the step shows 10, disabled with its unit
// and stepper; typed steps are clamped into 1...500.
TEST_F(PaintPaneTest, GridSpacingSwitchesBetweenAutomaticAndAClampedStep)
{
    PaintSettings start;
    start.gridSpacing = paint::GridSpacing::fixed(50);
    storeFromElsewhere(PaintSettings::key(), start.toJson());
    build();
    auto automatic = [&] { return find<QCheckBox>(QStringLiteral("paint.gridSpacing.automatic")); };
    auto stepperUp = [&] { return find<QToolButton>(QStringLiteral("paint.pane.gridSpacing.stepper.increment")); };
    EXPECT_FALSE(automatic()->isChecked());
    EXPECT_EQ(field("paint.pane.gridSpacing")->text(), QStringLiteral("50"));

    automatic()->click();
    EXPECT_EQ(record().value(u"gridSpacing").toString(), QStringLiteral("automatic"));
    EXPECT_EQ(field("paint.pane.gridSpacing")->text(), QStringLiteral("10"));
    EXPECT_FALSE(field("paint.pane.gridSpacing")->isEnabled());
    EXPECT_FALSE(find(QStringLiteral("paint.gridSpacing.unit"))->isEnabled());
    EXPECT_FALSE(find(QStringLiteral("paint.pane.gridSpacing.stepper"))->isEnabled());

    automatic()->click();
    EXPECT_EQ(record().value(u"gridSpacing").toString(), QStringLiteral("px10"));
    EXPECT_TRUE(field("paint.pane.gridSpacing")->isEnabled());
    EXPECT_TRUE(find(QStringLiteral("paint.gridSpacing.unit"))->isEnabled());
    EXPECT_TRUE(stepperUp()->isEnabled());

    const struct {
        const char* typed;
        const char* stored;
    } cases[] = {{"0", "px1"}, {"600", "px500"}, {"37", "px37"}, {"-3", "px1"}};
    for (const auto& c : cases) {
        commit("paint.pane.gridSpacing", QString::fromLatin1(c.typed));
        EXPECT_EQ(record().value(u"gridSpacing").toString(), QString::fromLatin1(c.stored)) << c.typed;
    }
    stepperUp()->click();
    EXPECT_EQ(record().value(u"gridSpacing").toString(), QStringLiteral("px2"));
}

TEST_F(PaintPaneTest, OnlyWritableFormatsAreOfferedAndAnUnwritableOneShowsAsPng)
{
    const auto all = [](ImageFormat) { return true; };
    const auto noGif = [](ImageFormat f) { return f != ImageFormat::gif; };
    EXPECT_EQ(PaintPaneModel::writableFormats(all).size(), 6);
    EXPECT_EQ(PaintPaneModel::writableFormats(noGif),
              (QList<ImageFormat>{ImageFormat::png, ImageFormat::jpeg, ImageFormat::bmp, ImageFormat::tiff,
                                  ImageFormat::heic}));
    // The process's own answer: the four every system writes come first, in order.
    EXPECT_EQ(PaintPaneModel::writableFormats().mid(0, 4), kWithoutGifOrHeic);

    PaintSettings start;
    start.defaultFormat = ImageFormat::heic;
    storeFromElsewhere(PaintSettings::key(), start.toJson());
    build();
    auto* picker = find<QComboBox>(QStringLiteral("paint.pane.defaultFormat"));
    ASSERT_NE(picker, nullptr);
    QStringList offered;
    for (int i = 0; i < picker->count(); ++i)
        offered << picker->itemText(i);
    EXPECT_EQ(offered, (QStringList{en("paint.format.png"), en("paint.format.jpeg"), en("paint.format.bmp"),
                                    en("paint.format.tiff")}));
    EXPECT_EQ(picker->currentText(), en("paint.format.png"));
    picker->setCurrentIndex(3);
    EXPECT_EQ(record().value(u"defaultFormat").toString(), QStringLiteral("tiff"));
}

// The page the module builds never asks the image libraries on the window's thread, which waits for no probe:
// the question goes to the I/O pool, and a format it allows joins the picker once answered.
TEST_F(PaintPaneTest, TheEncoderProbeRunsOffTheWindowsThread)
{
    std::atomic<int> probes{0};
    std::atomic<bool> probedOnTheWindowsThread{false};
    QThread* const windows = QThread::currentThread();
    paint::ImageEncoders::setSystemProbe([&] {
        ++probes;
        probedOnTheWindowsThread = QThread::currentThread() == windows;
        return paint::ImageEncoders{true, false};
    });
    const auto noProbe = qScopeGuard([] { paint::ImageEncoders::setSystemProbe({}); });

    module = std::make_unique<PaintModule>(installer, registrar, *store);
    const std::unique_ptr<QWidget> page(module->makePreferencesPane(ModulePaneContext{}, nullptr));
    ASSERT_NE(page, nullptr);
    const auto offered = [&] {
        QStringList titles;
        if (auto* picker = page->findChild<QComboBox*>(QStringLiteral("paint.pane.defaultFormat")))
            for (int i = 0; i < picker->count(); ++i)
                titles << picker->itemText(i);
        return titles;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return offered().contains(en("paint.format.gif")); }, 10000))
        << offered().join(u',').toStdString();
    EXPECT_EQ(offered(), (QStringList{en("paint.format.png"), en("paint.format.jpeg"), en("paint.format.bmp"),
                                      en("paint.format.tiff"), en("paint.format.gif")}));
    EXPECT_EQ(probes, 1);
    EXPECT_FALSE(probedOnTheWindowsThread);
}

TEST_F(PaintPaneTest, AStoredFileTabIsWrittenBackAsHome)
{
    QJsonObject start = PaintSettings().toJson();
    start.insert(QStringLiteral("activeRibbonTab"), QStringLiteral("file"));
    storeFromElsewhere(PaintSettings::key(), start);
    build();
    find<QCheckBox>(QStringLiteral("paint.pane.showsRulers"))->click();
    EXPECT_EQ(record().value(u"activeRibbonTab").toString(), QStringLiteral("home"));
    EXPECT_TRUE(record().value(u"showsRulers").toBool());
}

// No comparison with what is stored: each commit stores and announces once more.
TEST_F(PaintPaneTest, CommittingAnEqualNumberStoresAndAnnouncesAgain)
{
    build();
    const QString key = PaintSettings::key();
    commit("paint.pane.newWidth", QStringLiteral("1280"));
    EXPECT_EQ(announcements(key), 1);
    QTest::keyClick(field("paint.pane.newWidth"), Qt::Key_Return);
    EXPECT_EQ(announcements(key), 2);
    EXPECT_EQ(record().value(u"newWidth").toInteger(), 1280);
}

// Text that is no integer of the locale commits nothing and the field shows the stored value again.
TEST_F(PaintPaneTest, AnUnparsableEntryStoresNothing)
{
    build();
    for (const char* typed : {"12a", "", "1.5", "99999999999999999999", "twelve"}) {
        commit("paint.pane.newWidth", QString::fromLatin1(typed));
        EXPECT_EQ(announcements(PaintSettings::key()), 0) << typed;
        EXPECT_FALSE(memory->data(PaintSettings::key())) << typed;
        EXPECT_EQ(field("paint.pane.newWidth")->text(), QStringLiteral("1,280")) << typed;
    }
}

// 1280 reads with each locale's grouping, and the grouped text is read back.
TEST_F(PaintPaneTest, NumbersFollowTheLocalesGrouping)
{
    const struct {
        const char* language;
        QString shown;
        QString typed;
        qint64 stored;
    } cases[] = {
        {"en", QStringLiteral("1,280"), QStringLiteral("2,048"), 2048},
        {"pt-BR", QStringLiteral("1.280"), QStringLiteral("3.072"), 3072},
    };
    const auto restore = qScopeGuard([] { L::setPreferredLanguage(std::nullopt); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        L::setPreferredLanguage(QString::fromLatin1(c.language));
        const QLocale locale = L::locale();
        module.reset();
        pane.reset();
        memory = std::make_shared<SharedMemoryStore>();
        store = std::make_unique<SettingsStore>(memory, PreferencesChanged::notificationName,
                                                SignedChannel::fixed(SessionToken::random(), center));
        build();
        EXPECT_EQ(field("paint.pane.newWidth")->text(), c.shown);
        EXPECT_EQ(find<QLabel>(QStringLiteral("paint.pane.newSize.note"))->text(),
                  L::string(QStringLiteral("paint.pane.newSize.note")).arg(locale.toString(1), locale.toString(20000)));
        commit("paint.pane.newWidth", c.typed);
        EXPECT_EQ(record().value(u"newWidth").toInteger(), c.stored);
        EXPECT_EQ(field("paint.pane.newWidth")->text(), c.typed);
    }
}

// The paint window collapsing its ribbon shows in the open pane.
TEST_F(PaintPaneTest, AChangeMadeElsewhereShowsInTheOpenPane)
{
    build();
    EXPECT_FALSE(find<QCheckBox>(QStringLiteral("paint.pane.ribbonCollapsed"))->isChecked());
    PaintSettings changed;
    changed.ribbonCollapsed = true;
    storeFromElsewhere(PaintSettings::key(), changed.toJson());
    drain();
    EXPECT_TRUE(find<QCheckBox>(QStringLiteral("paint.pane.ribbonCollapsed"))->isChecked());
}

TEST_F(PaintPaneTest, EditsDoNothingOnceTheModuleIsGone)
{
    build();
    module.reset();
    find<QCheckBox>(QStringLiteral("paint.pane.showsRulers"))->click();
    EXPECT_FALSE(find<QCheckBox>(QStringLiteral("paint.pane.showsRulers"))->isChecked());
    commit("paint.pane.newWidth", QStringLiteral("300"));
    EXPECT_EQ(field("paint.pane.newWidth")->text(), QStringLiteral("1,280"));
    find<QPushButton>(QStringLiteral("paint.pane.makeDefault"))->click();
    find<QPushButton>(QStringLiteral("paint.pane.resignDefault"))->click();
    EXPECT_FALSE(memory->data(PaintSettings::key()));
    EXPECT_EQ(center->posted().size(), 0);
}

// The two buttons queue the module's work: the paint program becomes the default, then hands its types back.
TEST_F(PaintPaneTest, TheDefaultApplicationButtonsGoThroughTheModule)
{
    build();
    find<QPushButton>(QStringLiteral("paint.pane.makeDefault"))->click();
    settle(*module);
    find<QPushButton>(QStringLiteral("paint.pane.resignDefault"))->click();
    settle(*module);
    EXPECT_EQ(registrar->registered.size(), 1);
    EXPECT_EQ(registrar->restored.size(), 1);
}

}  // namespace
}  // namespace qv::satellites::test
