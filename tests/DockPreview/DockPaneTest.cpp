#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QScopeGuard>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "DockPreview/DockPane.h"
#include "DockPreview/DockPaneModel.h"
#include "DockPreview/DockPreviewModule.h"
#include "QuorvelleCore/Bus/LocalNotificationCenter.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Settings/InMemoryStore.h"
#include "QuorvelleCore/Settings/PreferencesChanged.h"
#include "QuorvelleCore/Settings/SettingsStore.h"
#include "QvTestPaths.h"
#include "WindowKit/FakeDockReader.h"
#include "WindowKit/FakeWindowEnvironment.h"
#include "WindowKitThumbnails/FakeThumbnails.h"
#include "WindowKitThumbnails/ThumbnailCache.h"

namespace qv::dockpreview::test {

namespace {

class DockPaneTest : public ::testing::Test {
public:
    DockPaneTest()
        : m_store(std::make_shared<InMemoryStore>()),
          m_settings(m_store, PreferencesChanged::notificationName,
                     SignedChannel::fixed(std::nullopt, std::make_shared<LocalNotificationCenter>())),
          m_cache(30, 1e9, 16, windowkit::ThumbnailCache::defaultMaxBytes)
    {
    }

    void build()
    {
        m_module = std::make_unique<DockPreviewModule>(
            DockPreviewModule::Services{m_settings, m_env.service(), m_env.hub(), m_env.registry(), m_thumbnails,
                                        m_cache, m_reader, m_env.scheduler()},
            DockPreviewModule::Callbacks{});
        m_pane.reset(static_cast<DockPane*>(m_module->makePreferencesPane(ModulePaneContext{}, nullptr)));
        ASSERT_TRUE(m_pane);
        QObject::connect(m_module->paneModelIfNeeded(), &DockPaneModel::settingsChanged, [this] { ++m_renders; });
    }
    template <class T>
    T* child(const char* name) const
    {
        return m_pane->findChild<T*>(QString::fromLatin1(name));
    }
    DockPreviewSettings stored() const { return m_settings.load(DockPreviewSettings::key(), DockPreviewSettings{}); }
    QByteArray storedBytes() const { return m_store->data(DockPreviewSettings::key()).value_or(QByteArray()); }

    windowkit::FakeWindowEnvironment m_env;
    std::shared_ptr<InMemoryStore> m_store;
    SettingsStore m_settings;
    windowkit::ThumbnailCache m_cache;
    windowkit::FakeThumbnails m_thumbnails;
    windowkit::FakeDockReader m_reader;
    std::unique_ptr<DockPreviewModule> m_module;
    std::unique_ptr<DockPane> m_pane;
    int m_renders = 0;
};

}  // namespace

// Each control saves one record in which only its member changed; the page follows once the module adopted it.
TEST_F(DockPaneTest, EachEditSavesOnlyItsMember)
{
    build();
    const DockPreviewSettings before = m_module->preferences();
    struct Case {
        const char* name;
        std::function<void(DockPaneTest&)> act;
        std::function<void(DockPreviewSettings&)> expected;
    };
    const Case cases[] = {
        {"dwell one step up",
         [](DockPaneTest& t) {
             auto* slider = t.child<QSlider>("dock.pane.openDwell");
             slider->setValue(slider->value() + 1);
         },
         [](DockPreviewSettings& s) { s.openDwell = 0.35; }},
        {"minimised windows off", [](DockPaneTest& t) { t.child<QCheckBox>("dock.pane.includesMinimized")->click(); },
         [](DockPreviewSettings& s) { s.includesMinimized = false; }},
        {"size one step down",
         [](DockPaneTest& t) {
             auto* slider = t.child<QSlider>("dock.pane.thumbnailSize");
             slider->setValue(slider->value() - 1);
         },
         [](DockPreviewSettings& s) { s.thumbnailSize = 170; }},
        {"terminate on", [](DockPaneTest& t) { t.child<QCheckBox>("thumbnailActionsSection.terminate")->click(); },
         [](DockPreviewSettings& s) { s.thumbnailActions.insert(ui::ThumbnailAction::terminate); }},
        {"terminate off again",
         [](DockPaneTest& t) { t.child<QCheckBox>("thumbnailActionsSection.terminate")->click(); },
         [](DockPreviewSettings& s) { s.thumbnailActions.remove(ui::ThumbnailAction::terminate); }},
    };
    DockPreviewSettings expected = before;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.act(*this);
        c.expected(expected);
        EXPECT_EQ(stored(), expected);
        EXPECT_EQ(m_module->preferences(), expected);
    }
    EXPECT_EQ(child<QLabel>("dock.pane.openDwellValue")->text(),
              L::string("dock.pane.openDwellValue").arg(L::locale().toString(0.35)));
    EXPECT_EQ(child<QLabel>("dock.pane.thumbnailSizeValue")->text(),
              L::string("dock.pane.thumbnailSizeValue").arg(170));
}

// The delay is written as the suite's language writes numbers, whatever the system's: a Portuguese suite shows
// "0,35 s", an English one "0.35 s".
TEST_F(DockPaneTest, TheDelayIsWrittenInTheSuitesLanguage)
{
    const auto restore = qScopeGuard([] { L::setPreferredLanguage(std::nullopt); });
    DockPreviewSettings s;
    s.openDwell = 0.35;
    ASSERT_TRUE(m_settings.save(s, DockPreviewSettings::key()));
    const struct {
        const char* language;
        const char* shown;
    } cases[] = {{"en", "0.35"}, {"pt-BR", "0,35"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        L::setPreferredLanguage(QString::fromLatin1(c.language));
        m_pane.reset();
        m_module.reset();
        build();
        EXPECT_EQ(child<QLabel>("dock.pane.openDwellValue")->text(),
                  L::string("dock.pane.openDwellValue").arg(QString::fromLatin1(c.shown)));
    }
}

TEST_F(DockPaneTest, AStoredSizeOffTheGridIsShownCutAndKept)
{
    DockPreviewSettings s;
    s.thumbnailSize = 185.5;
    s.openDwell = 0.33;
    ASSERT_TRUE(m_settings.save(s, DockPreviewSettings::key()));
    build();
    EXPECT_EQ(child<QLabel>("dock.pane.thumbnailSizeValue")->text(),
              L::string("dock.pane.thumbnailSizeValue").arg(185));
    EXPECT_EQ(child<QSlider>("dock.pane.thumbnailSize")->value(), 19);
    EXPECT_EQ(child<QSlider>("dock.pane.openDwell")->value(), 7);
    EXPECT_EQ(stored().thumbnailSize, 185.5) << "placing the slider saves nothing";
    EXPECT_EQ(stored().openDwell, 0.33);
}

TEST_F(DockPaneTest, CloseStaysOnAndTheModePickerFollowsMaximise)
{
    build();
    auto* close = child<QCheckBox>("thumbnailActionsSection.close");
    ASSERT_TRUE(close);
    EXPECT_TRUE(close->isChecked());
    EXPECT_FALSE(close->isEnabled());
    m_module->paneModelIfNeeded()->update(
        [](DockPreviewSettings& r) { r.thumbnailActions.remove(ui::ThumbnailAction::close); });
    EXPECT_TRUE(stored().thumbnailActions.contains(ui::ThumbnailAction::close));

    auto* picker = child<QComboBox>("thumbnailActionsSection.greenMode");
    ASSERT_TRUE(picker);
    EXPECT_FALSE(picker->isEnabled()) << "maximise is off by default";
    auto* maximize = child<QCheckBox>("thumbnailActionsSection.maximize");
    maximize->click();
    EXPECT_TRUE(stored().thumbnailActions.contains(ui::ThumbnailAction::maximize));
    EXPECT_TRUE(picker->isEnabled());
    picker->setCurrentIndex(int(ui::GreenButtonMode::fillScreen));
    Q_EMIT picker->activated(picker->currentIndex());
    EXPECT_EQ(stored().greenButtonMode, ui::GreenButtonMode::fillScreen);
    maximize->click();
    EXPECT_FALSE(stored().thumbnailActions.contains(ui::ThumbnailAction::maximize));
    EXPECT_FALSE(picker->isEnabled());
}

TEST_F(DockPaneTest, WithTheModuleGoneEditsChangeNothing)
{
    build();
    auto* slider = child<QSlider>("dock.pane.thumbnailSize");
    const int position = slider->value();
    const QByteArray before = storedBytes();
    m_module.reset();
    slider->setValue(position + 3);
    EXPECT_EQ(storedBytes(), before);
    EXPECT_EQ(slider->value(), position) << "back to the stored value";
}

TEST_F(DockPaneTest, AnEqualSaveRendersNothing)
{
    build();
    ASSERT_TRUE(m_module->persist(m_module->preferences()));
    EXPECT_EQ(m_renders, 0);
    child<QSlider>("dock.pane.openDwell")->setValue(child<QSlider>("dock.pane.openDwell")->value() + 1);
    EXPECT_EQ(m_renders, 1);
}

// A drag over the whole dwell range saves once per step, each the exact decimal of its step.
TEST_F(DockPaneTest, ADragAcrossTheDwellSliderSavesEveryStep)
{
    build();
    auto* slider = child<QSlider>("dock.pane.openDwell");
    slider->setValue(slider->minimum());
    QList<QByteArray> saves;
    const Subscription watch = m_settings.observe(DockPreviewSettings::key(), [&] { saves.append(storedBytes()); });
    for (int position = slider->minimum() + 1; position <= slider->maximum(); ++position)
        slider->setValue(position);
    ASSERT_EQ(saves.size(), slider->maximum() - slider->minimum());
    for (qsizetype i = 0; i < saves.size(); ++i) {
        // The step's decimal built from whole hundredths: 7 steps is "0.35", never "0.35000000000000003".
        const int hundredths = (slider->minimum() + 1 + int(i)) * 5;
        QString decimal = QString::number(hundredths / 100);
        if (hundredths % 100) {
            decimal += QLatin1Char('.') + QString::number(hundredths % 100).rightJustified(2, u'0');
            if (decimal.endsWith(u'0'))
                decimal.chop(1);
        }
        const QByteArray member = "\"openDwell\":" + decimal.toUtf8();
        EXPECT_TRUE(saves[i].contains(QByteArray(member + ',')) || saves[i].contains(QByteArray(member + '}')))
            << saves[i].constData();
    }
}

// The page in a window of its own, kept beside the build.
TEST_F(DockPaneTest, Screenshot)
{
    build();
    // The offscreen platform says it cannot pass size hints on.
    const qv::test::LogCapture platformNotes;
    m_pane->resize(560, 640);
    m_pane->show();
    const QImage shot = m_pane->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    const QString folder = qv::test::buildPath(u"test-artifacts");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/dock-pane.png");
    ASSERT_TRUE(shot.save(path));
    EXPECT_TRUE(QFileInfo::exists(path));
    m_pane->hide();
}

}  // namespace qv::dockpreview::test
