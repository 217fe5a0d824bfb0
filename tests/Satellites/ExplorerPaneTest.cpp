#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QJsonArray>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QToolButton>

#include "Common/LogCapture.h"
#include "Common/WaitUntil.h"
#include "ExplorerCore/ExplorerPreferenceKey.h"
#include "ExplorerCore/TrashAccess.h"
#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleUI/SymbolImages.h"
#include "QuorvelleUI/SystemPalette.h"
#include "SatellitePaneFixture.h"
#include "Satellites/ExplorerModule.h"
#include "Satellites/ExplorerPane.h"
#include "Satellites/SatellitePaneModels.h"

namespace qv::satellites::test {
namespace {

using explorer::ExplorerSettings;

class ExplorerPaneTest : public SatellitePaneFixture {
protected:
    /// The module over the fixture's domain, off; the pane over its model, never shown unless a test shows it.
    void build()
    {
        module = std::make_unique<ExplorerModule>(
            installer, *store, [this] { ++probes; },
            [this](const QString& bundleID, std::function<void()> onFailure) {
                pickerRequests.append(bundleID);
                if (pickerFails)
                    onFailure();
            });
        module->setTrashFolder(trashFiles);
        ModulePaneContext context;
        context.openSystemSettings = [this](const QString& address) { opened.append(address); };
        pane = std::make_unique<ExplorerPane>(module->pane(), context, chooser);
    }
    template <class T = QWidget>
    T* find(const QString& name) const
    {
        return pane->findChild<T*>(name);
    }
    QCheckBox* toggle(const char* name) const { return find<QCheckBox>(QString::fromLatin1(name)); }
    void storeSettings(const ExplorerSettings& settings) { ASSERT_TRUE(module->persist(settings)); }

    QTemporaryDir home;
    /// The user's trash folder, made.
    QString trashFiles = home.path();
    ScriptedChooser chooser;
    std::unique_ptr<ExplorerModule> module;
    std::unique_ptr<ExplorerPane> pane;
    int probes = 0;
    QStringList pickerRequests;
    bool pickerFails = false;
    QStringList opened;
};

TEST_F(ExplorerPaneTest, EveryControlIsNamedInBothLanguages)
{
    ExplorerSettings start;
    start.commandSurface = explorer::CommandSurface::ribbon;
    start.startFolder = QStringLiteral("/home/ana");
    storeFromElsewhere(ExplorerSettings::key(), start.toJson().toObject());
    for (const char* language : {"en", "pt-BR"}) {
        L::setPreferredLanguage(QString::fromLatin1(language));
        build();
        expectNamedAndTranslated(*pane);
        EXPECT_EQ(find<QGroupBox>(QStringLiteral("explorer.pane.section.trash"))->title(),
                  L::string(QStringLiteral("explorer.pane.section.trash"), QString::fromLatin1(language)));
    }
}

TEST_F(ExplorerPaneTest, TheRibbonToggleIsThereOnlyWithTheRibbon)
{
    build();
    EXPECT_EQ(toggle("explorer.pane.ribbonCollapsed"), nullptr);
    auto* surface = find<QComboBox>(QStringLiteral("explorer.pane.commandSurface"));
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->itemText(1), en("explorer.pane.commandSurface.ribbon"));

    surface->setCurrentIndex(1);
    EXPECT_EQ(stored(ExplorerSettings::key()).value(u"commandSurface").toString(), QStringLiteral("ribbon"));
    QCheckBox* collapsed = toggle("explorer.pane.ribbonCollapsed");
    ASSERT_NE(collapsed, nullptr);
    EXPECT_EQ(collapsed->accessibleName(), en("explorer.pane.ribbonCollapsed"));
    collapsed->click();
    EXPECT_TRUE(module->currentSettings().ribbonCollapsed);

    find<QComboBox>(QStringLiteral("explorer.pane.commandSurface"))->setCurrentIndex(0);
    EXPECT_EQ(toggle("explorer.pane.ribbonCollapsed"), nullptr);
    EXPECT_EQ(module->currentSettings().commandSurface, explorer::CommandSurface::commandBar);
    EXPECT_TRUE(module->currentSettings().ribbonCollapsed);
}

// The label reads the home text without a folder, else the folder's last name as people read it, and the root's
// path; reset is there only with a folder.
TEST_F(ExplorerPaneTest, TheStartFolderRowNamesTheFolderAndResetsIt)
{
    build();
    const struct {
        std::optional<QString> folder;
        QString label;
        bool resets;
    } cases[] = {
        {std::nullopt, en("explorer.pane.startFolder.home"), false},
        {QStringLiteral("/home/ana/Fotografias de férias"), QStringLiteral("Fotografias de férias"), true},
        {QStringLiteral("/srv/partilha/"), QStringLiteral("partilha"), true},
        {QStringLiteral("/"), QStringLiteral("/"), true},
        {QStringLiteral("/tmp/linha\nnova"), QStringLiteral("linha\u2424nova"), true},
        {FileNameCodec::decode("/tmp/caf\xe9"), QStringLiteral("caf\uFFFD"), true},
    };
    for (const auto& c : cases) {
        ExplorerSettings settings = module->currentSettings();
        settings.startFolder = c.folder;
        storeSettings(settings);
        auto* label = find<QLabel>(QStringLiteral("explorer.pane.startFolder.label"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), c.label);
        EXPECT_EQ(label->accessibleName(), c.label);
        EXPECT_EQ(find<QPushButton>(QStringLiteral("explorer.pane.startFolder.reset"))->isEnabled(), c.resets);
    }
    find<QPushButton>(QStringLiteral("explorer.pane.startFolder.reset"))->click();
    EXPECT_FALSE(stored(ExplorerSettings::key()).contains(u"startFolder"));
    EXPECT_FALSE(module->currentSettings().startFolder);
    EXPECT_EQ(find<QLabel>(QStringLiteral("explorer.pane.startFolder.label"))->text(),
              en("explorer.pane.startFolder.home"));
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("explorer.pane.startFolder.reset"))->isEnabled());
}

// Stored limits outside 1...50 show clamped and go back clamped with the next edit of any control; the stepper
// stops at both ends.
TEST_F(ExplorerPaneTest, TheRecentsLimitStepsWithinItsRangeAndShowsStoredValuesClamped)
{
    storeFromElsewhere(ExplorerSettings::key(), {{QStringLiteral("recentsLimit"), 0}});
    build();
    auto value = [&] { return find<QLabel>(QStringLiteral("explorer.pane.recentsLimit.value"))->text(); };
    auto button = [&](const char* end) {
        return find<QToolButton>(QStringLiteral("explorer.pane.recentsLimit.") + QString::fromLatin1(end));
    };
    EXPECT_EQ(value(), en("explorer.pane.recentsLimit.value.one").arg(1));
    EXPECT_FALSE(button("decrement")->isEnabled());
    EXPECT_EQ(button("increment")->accessibleName(),
              en("pane.stepper.increment").arg(en("explorer.pane.recentsLimit")));
    button("increment")->click();
    EXPECT_EQ(stored(ExplorerSettings::key()).value(u"recentsLimit").toInt(), 2);
    EXPECT_EQ(value(), en("explorer.pane.recentsLimit.value").arg(2));

    pane.reset();
    module.reset();
    storeFromElsewhere(ExplorerSettings::key(), {{QStringLiteral("recentsLimit"), 80}});
    build();
    EXPECT_EQ(value(), en("explorer.pane.recentsLimit.value").arg(50));
    EXPECT_FALSE(button("increment")->isEnabled());
    EXPECT_TRUE(button("decrement")->isEnabled());
    toggle("explorer.pane.showsTree")->click();
    EXPECT_EQ(stored(ExplorerSettings::key()).value(u"recentsLimit").toInt(), 50);
    button("decrement")->click();
    EXPECT_EQ(stored(ExplorerSettings::key()).value(u"recentsLimit").toInt(), 49);
}

TEST_F(ExplorerPaneTest, ExpansionPickersFollowTheirToggleAndKeepTheirValue)
{
    ExplorerSettings start;
    start.showsRecentFiles = false;
    start.recentFilesExpansion = explorer::SectionExpansion::collapsed;
    start.recentFoldersExpansion = explorer::SectionExpansion::remembered;
    storeFromElsewhere(ExplorerSettings::key(), start.toJson().toObject());
    build();
    auto files = [&] { return find<QComboBox>(QStringLiteral("explorer.pane.recentFilesExpansion")); };
    auto folders = [&] { return find<QComboBox>(QStringLiteral("explorer.pane.recentFoldersExpansion")); };
    EXPECT_FALSE(files()->isEnabled());
    EXPECT_EQ(files()->currentText(), en("explorer.pane.sectionExpansion.collapsed"));
    EXPECT_TRUE(folders()->isEnabled());
    EXPECT_EQ(folders()->currentText(), en("explorer.pane.sectionExpansion.remembered"));

    toggle("explorer.pane.showsRecentFiles")->click();
    EXPECT_TRUE(files()->isEnabled());
    EXPECT_EQ(files()->currentText(), en("explorer.pane.sectionExpansion.collapsed"));
    toggle("explorer.pane.showsRecentFolders")->click();
    EXPECT_FALSE(folders()->isEnabled());
    EXPECT_EQ(folders()->currentText(), en("explorer.pane.sectionExpansion.remembered"));
    EXPECT_EQ(module->currentSettings().recentFoldersExpansion, explorer::SectionExpansion::remembered);

    files()->setCurrentIndex(0);
    EXPECT_EQ(module->currentSettings().recentFilesExpansion, explorer::SectionExpansion::expanded);
}

// Files first, then folders, each announced, even when already empty; the settings record is not written.
TEST_F(ExplorerPaneTest, ClearRecentsStoresBothListsEmptyFilesFirst)
{
    build();
    const QString filesKey = QString::fromLatin1(rawValue(explorer::ExplorerPreferenceKey::recentFiles));
    const QString foldersKey = QString::fromLatin1(rawValue(explorer::ExplorerPreferenceKey::recentFolders));
    memory->writeFromElsewhere(R"(["/home/ana/a.txt"])", filesKey);
    const auto settingsBefore = memory->data(ExplorerSettings::key());
    QStringList order;
    const Subscription a = store->observe(filesKey, [&] { order << filesKey; });
    const Subscription b = store->observe(foldersKey, [&] { order << foldersKey; });

    for (int press = 1; press <= 2; ++press) {
        find<QPushButton>(QStringLiteral("explorer.pane.clearRecents"))->click();
        EXPECT_EQ(memory->data(filesKey), QByteArray("[]"));
        EXPECT_EQ(memory->data(foldersKey), QByteArray("[]"));
        EXPECT_EQ(announcements(filesKey), press);
        EXPECT_EQ(announcements(foldersKey), press);
    }
    drain();
    EXPECT_EQ(order, (QStringList{filesKey, foldersKey, filesKey, foldersKey}));
    EXPECT_EQ(memory->data(ExplorerSettings::key()), settingsBefore);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

QImage symbolPicture(const char* symbol, ui::SystemColor tint)
{
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    ui::SymbolImages::draw(painter, QString::fromLatin1(symbol), QPointF(8, 8), 16, ui::SystemPalette::color(tint));
    painter.end();
    return picture.toImage();
}

TEST_F(ExplorerPaneTest, EachTrashStateHasItsTextSymbolAndTint)
{
    build();
    const QString key = QString::fromLatin1(rawValue(explorer::ExplorerPreferenceKey::trashAccess));
    const struct {
        std::optional<bool> granted;
        const char* text;
        const char* symbol;
        ui::SystemColor tint;
    } cases[] = {
        {std::nullopt, "explorer.pane.trashAccess.unknown", "questionmark.circle.fill",
         ui::SystemColor::secondaryLabel},
        {true, "explorer.pane.trashAccess.granted", "checkmark.circle.fill", ui::SystemColor::green},
        {false, "explorer.pane.trashAccess.denied", "xmark.circle.fill", ui::SystemColor::red},
    };
    QList<QImage> pictures;
    for (const auto& c : cases) {
        if (c.granted)
            storeFromElsewhere(key, {{QStringLiteral("granted"), *c.granted}, {QStringLiteral("checkedAt"), 10.0}});
        drain();
        auto* state = find(QStringLiteral("explorer.pane.trashAccess.state"));
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->accessibleName(), en(c.text));
        EXPECT_EQ(find<QLabel>(QStringLiteral("explorer.pane.trashAccess.text"))->text(), en(c.text));
        const QImage shown = find<QLabel>(QStringLiteral("explorer.pane.trashAccess.symbol"))->pixmap().toImage();
        EXPECT_EQ(shown.convertToFormat(QImage::Format_ARGB32),
                  symbolPicture(c.symbol, c.tint).convertToFormat(QImage::Format_ARGB32))
            << c.symbol;
        pictures.append(shown);
        // No settings page grants access to the trash here: no button offers one.
        EXPECT_EQ(find(QStringLiteral("explorer.pane.trashAccess.openSettings")), nullptr);
    }
    EXPECT_NE(pictures[0], pictures[1]);
    EXPECT_NE(pictures[1], pictures[2]);
    EXPECT_TRUE(opened.isEmpty());
}

// An account that never trashed anything has no trash folder, which the explorer cannot probe: the page says there
// is none rather than "not checked yet" for good. Made since, the folder shows at the next showing; a stored result
// of a probe is shown whatever the folder.
TEST_F(ExplorerPaneTest, WithoutATrashFolderThePageSaysThereIsNone)
{
    trashFiles = home.path() + QStringLiteral("/Trash/files");
    build();
    const auto shows = [&](const char* text, const char* symbol, ui::SystemColor tint) {
        EXPECT_EQ(find(QStringLiteral("explorer.pane.trashAccess.state"))->accessibleName(), en(text));
        EXPECT_EQ(find<QLabel>(QStringLiteral("explorer.pane.trashAccess.text"))->text(), en(text));
        EXPECT_EQ(find<QLabel>(QStringLiteral("explorer.pane.trashAccess.symbol"))
                      ->pixmap()
                      .toImage()
                      .convertToFormat(QImage::Format_ARGB32),
                  symbolPicture(symbol, tint).convertToFormat(QImage::Format_ARGB32));
    };
    {
        SCOPED_TRACE("no folder");
        shows("explorer.pane.trashAccess.noFolder", "info.circle", ui::SystemColor::secondaryLabel);
    }
    ASSERT_TRUE(QDir().mkpath(trashFiles));
    const qv::test::LogCapture capture;  // the offscreen screen cannot pass size hints on
    pane->show();
    {
        SCOPED_TRACE("the folder made");
        shows("explorer.pane.trashAccess.unknown", "questionmark.circle.fill", ui::SystemColor::secondaryLabel);
    }
    pane->hide();
    ASSERT_TRUE(QDir(home.path() + QStringLiteral("/Trash")).removeRecursively());
    storeFromElsewhere(QString::fromLatin1(rawValue(explorer::ExplorerPreferenceKey::trashAccess)),
                       {{QStringLiteral("granted"), true}, {QStringLiteral("checkedAt"), 10.0}});
    drain();
    {
        SCOPED_TRACE("a stored result");
        shows("explorer.pane.trashAccess.granted", "checkmark.circle.fill", ui::SystemColor::green);
    }
}

// The explorer stored a grouping, a sort and a member of a later version after the page read the record: an edit
// on the page stores its own member over them, and the rest stays as the explorer stored it.
TEST_F(ExplorerPaneTest, AnEditStoresOnlyItsMemberOverWhatTheExplorerStoredSince)
{
    const struct {
        const char* what;
        std::function<void()> edit;
        std::function<void(const QJsonObject&)> check;
    } edits[] = {
        {"the recents limit",
         [&] { find<QToolButton>(QStringLiteral("explorer.pane.recentsLimit.increment"))->click(); },
         [](const QJsonObject& r) { EXPECT_EQ(r.value(u"recentsLimit").toInt(), 11); }},
        {"a switch", [&] { toggle("explorer.pane.showsStatusBar")->click(); },
         [](const QJsonObject& r) { EXPECT_EQ(r.value(u"showsStatusBar"), QJsonValue(false)); }},
        {"a picker", [&] { find<QComboBox>(QStringLiteral("explorer.pane.openTarget"))->setCurrentIndex(2); },
         [](const QJsonObject& r) { EXPECT_EQ(r.value(u"openTarget").toString(), QStringLiteral("newTab")); }},
        {"the start folder's reset",
         [&] { find<QPushButton>(QStringLiteral("explorer.pane.startFolder.reset"))->click(); },
         [](const QJsonObject& r) { EXPECT_FALSE(r.contains(u"startFolder")); }},
    };
    for (const auto& e : edits) {
        SCOPED_TRACE(e.what);
        pane.reset();
        module.reset();
        ExplorerSettings start;
        start.startFolder = QStringLiteral("/home/ana");
        storeFromElsewhere(ExplorerSettings::key(), start.toJson().toObject());
        build();
        ASSERT_EQ(module->pane().settings(), start);

        ExplorerSettings explorers = start;
        explorers.groupField = explorer::GroupField::kind;
        explorers.defaultSort = {explorer::SortField::size, false};
        QJsonObject written = explorers.toJson().toObject();
        written.insert(QStringLiteral("laterMember"), 7);
        storeFromElsewhere(ExplorerSettings::key(), written);  // not yet seen by the page
        e.edit();

        const QJsonObject record = stored(ExplorerSettings::key());
        EXPECT_EQ(record.value(u"groupField").toString(), QStringLiteral("kind"));
        EXPECT_EQ(
            explorer::ListingSortOrder::fromJson(record.value(u"defaultSort")).value_or(explorer::ListingSortOrder{}),
            (explorer::ListingSortOrder{explorer::SortField::size, false}));
        EXPECT_EQ(record.value(u"laterMember").toInt(), 7);
        e.check(record);
        // The page shows what is stored now, the explorer's members with its own edit.
        EXPECT_EQ(module->pane().settings().groupField, explorer::GroupField::kind);
        EXPECT_EQ(module->pane().settings().defaultSort.field, explorer::SortField::size);
    }
}

// The wheel over a picker that does not have the focus is the page's, to scroll: no setting changes.
TEST_F(ExplorerPaneTest, TheWheelChangesNoControlWithoutTheFocus)
{
    ExplorerSettings start;
    start.commandSurface = explorer::CommandSurface::ribbon;
    storeFromElsewhere(ExplorerSettings::key(), start.toJson().toObject());
    build();
    const auto before = memory->data(ExplorerSettings::key());
    EXPECT_EQ(wheelTakersWithoutFocus(*pane), QStringList());
    EXPECT_EQ(memory->data(ExplorerSettings::key()), before);
}

// One probe per showing and one per activation of the agent while shown; none while hidden.
TEST_F(ExplorerPaneTest, ItAsksForAProbeAtEachShowingAndActivation)
{
    build();
    EXPECT_EQ(probes, 0);
    // The offscreen screen only says that it cannot pass size hints on.
    const qv::test::LogCapture capture;
    pane->show();
    EXPECT_EQ(probes, 1);
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(probes, 2);
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_EQ(probes, 2);
    pane->hide();
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(probes, 2);
    pane->show();
    EXPECT_EQ(probes, 3);
    // A rebuild of the shown pane is no new showing.
    toggle("explorer.pane.showsTree")->click();
    EXPECT_EQ(probes, 3);
    for (const QString& message : capture.messages())
        EXPECT_TRUE(message.contains(QStringLiteral("propagateSizeHints"))) << message.toStdString();
}

TEST_F(ExplorerPaneTest, FilterAndSearchTogglesChangeOnlyTheirOwnMember)
{
    build();
    const struct {
        const char* toggle;
        std::function<void(ExplorerSettings&)> expected;
    } cases[] = {
        {"explorer.pane.showsSystem", [](ExplorerSettings& s) { s.filter.showsSystem = true; }},
        {"explorer.pane.showsHidden", [](ExplorerSettings& s) { s.filter.showsHidden = true; }},
        {"explorer.pane.search.includesSystem", [](ExplorerSettings& s) { s.search.includesSystem = true; }},
        {"explorer.pane.search.matchesContent", [](ExplorerSettings& s) { s.search.matchesContent = true; }},
    };
    for (const auto& c : cases) {
        ExplorerSettings expected = module->currentSettings();
        c.expected(expected);
        QCheckBox* box = toggle(c.toggle);
        ASSERT_NE(box, nullptr) << c.toggle;
        EXPECT_EQ(box->accessibleName(), L::string(QString::fromLatin1(c.toggle)));
        box->click();
        EXPECT_EQ(module->currentSettings(), expected) << c.toggle;
        EXPECT_TRUE(toggle(c.toggle)->isChecked());
    }
}

// Off, choose asks the dialog at once, starting in the current folder; the folder chosen is stored, a cancel
// stores nothing. The explorer's picker is not asked.
TEST_F(ExplorerPaneTest, ChooseWithTheModuleOffAsksTheDialogAtTheCurrentFolder)
{
    build();
    ExplorerSettings settings;
    settings.startFolder = QStringLiteral("/home/ana/Música");
    storeSettings(settings);
    chooser.answer = QStringLiteral("/srv/Fotos ç");
    find<QPushButton>(QStringLiteral("explorer.pane.startFolder.choose"))->click();
    EXPECT_EQ(chooser.starts, (QList<std::optional<QString>>{QStringLiteral("/home/ana/Música")}));
    EXPECT_EQ(chooser.prompts, QStringList{en("explorer.pane.startFolder.choose")});
    EXPECT_EQ(module->currentSettings().startFolder, QStringLiteral("/srv/Fotos ç"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("explorer.pane.startFolder.label"))->text(), QStringLiteral("Fotos ç"));

    chooser.answer.reset();
    const auto before = memory->data(ExplorerSettings::key());
    find<QPushButton>(QStringLiteral("explorer.pane.startFolder.choose"))->click();
    EXPECT_EQ(chooser.starts.size(), 2);
    EXPECT_EQ(memory->data(ExplorerSettings::key()), before);
    EXPECT_TRUE(pickerRequests.isEmpty());
}

// The production chooser: Qt's own dialog for one existing folder, in the folder given, confirming with the
// prompt; a cancel answers none, an accepted folder its path.
TEST_F(ExplorerPaneTest, TheDialogChooserAsksForOneFolderWhereItIsToldToStart)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString start = root.path() + QStringLiteral("/Música ç");
    ASSERT_TRUE(QDir().mkpath(start + QStringLiteral("/Álbuns")));
    QWidget parent;
    QList<std::optional<QString>> answers;
    const auto dialog = [&] {
        QFileDialog* found = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible())
                found = d;
        return found;
    };
    const qv::test::LogCapture capture;
    DialogFolderChooser chooser;
    for (const bool accept : {false, true}) {
        chooser.chooseFolder(
            &parent, start, [] { return QStringLiteral("Escolher"); }, [] { return QStringLiteral("Pasta inicial"); },
            [&](std::optional<QString> folder) { answers.append(folder); });
        QFileDialog* shown = dialog();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->fileMode(), QFileDialog::Directory);
        EXPECT_TRUE(shown->testOption(QFileDialog::ShowDirsOnly));
        EXPECT_TRUE(shown->testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_EQ(QDir(shown->directory()).canonicalPath(), QDir(start).canonicalPath());
        EXPECT_EQ(shown->labelText(QFileDialog::Accept), QStringLiteral("Escolher"));
        EXPECT_EQ(shown->windowTitle(), QStringLiteral("Pasta inicial"));
        if (accept) {
            shown->selectFile(start + QStringLiteral("/Álbuns"));
            static_cast<QDialog*>(shown)->accept();
        } else {
            shown->reject();
        }
    }
    ASSERT_EQ(answers.size(), 2);
    EXPECT_FALSE(answers[0]);
    ASSERT_TRUE(answers[1]);
    EXPECT_EQ(QDir(*answers[1]).canonicalPath(), QDir(start + QStringLiteral("/Álbuns")).canonicalPath());
    for (const QString& message : capture.messages())
        EXPECT_TRUE(message.contains(QStringLiteral("propagateSizeHints"))) << message.toStdString();
}

// The chooser's title and confirming button are said anew when the suite's language changes while it is open.
TEST_F(ExplorerPaneTest, TheDialogChooserFollowsALanguageChange)
{
    const std::optional<QString> before = L::preferredLanguage();
    const auto restore = qScopeGuard([&] {
        L::setPreferredLanguage(before);
        L::applyLocale();
    });
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // Qt's window system plug-in here cannot pass on a dialog's size hints; it says so once.
    const qv::test::LogCapture capture;
    const struct {
        QString from;
        QString to;
    } changes[] = {{QStringLiteral("pt-BR"), QStringLiteral("en")}, {QStringLiteral("en"), QStringLiteral("pt-BR")}};
    for (const auto& change : changes) {
        SCOPED_TRACE(QString(change.from + QStringLiteral(" to ") + change.to).toStdString());
        L::setPreferredLanguage(change.from);
        L::applyLocale();
        QWidget parent;
        DialogFolderChooser chooser;
        bool answered = false;
        chooser.chooseFolder(
            &parent, root.path(), [] { return L::string(QStringLiteral("explorer.pane.startFolder.choose")); },
            [] { return L::string(QStringLiteral("explorer.pane.startFolder.fallback")); },
            [&](std::optional<QString>) { answered = true; });
        QFileDialog* shown = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible())
                shown = d;
        ASSERT_NE(shown, nullptr);
        const auto said = [](const char* key, const QString& language) {
            return L::string(QString::fromLatin1(key), language);
        };
        ASSERT_NE(said("explorer.pane.startFolder.choose", change.from),
                  said("explorer.pane.startFolder.choose", change.to));
        EXPECT_EQ(shown->labelText(QFileDialog::Accept), said("explorer.pane.startFolder.choose", change.from));

        L::setPreferredLanguage(change.to);
        L::applyLocale();
        EXPECT_TRUE(qv::test::waitUntil([&] {
            return shown->labelText(QFileDialog::Accept) == said("explorer.pane.startFolder.choose", change.to);
        })) << shown->labelText(QFileDialog::Accept).toStdString();
        EXPECT_EQ(shown->windowTitle(), said("explorer.pane.startFolder.fallback", change.to));
        EXPECT_EQ(shown->accessibleName(), said("explorer.pane.startFolder.fallback", change.to));
        shown->reject();
        EXPECT_TRUE(answered);
    }
    for (const QString& message : capture.messages())
        EXPECT_TRUE(message.contains(QStringLiteral("propagateSizeHints"))) << message.toStdString();
}

// On, the explorer's picker is asked and no dialog opens; only its failure brings the dialog.
TEST_F(ExplorerPaneTest, ChooseWithTheModuleOnAsksTheExplorerAndFallsBackOnlyOnFailure)
{
    build();
    ASSERT_TRUE(module->start());
    find<QPushButton>(QStringLiteral("explorer.pane.startFolder.choose"))->click();
    EXPECT_EQ(pickerRequests, QStringList{ExplorerModule::descriptor().bundleID});
    EXPECT_TRUE(chooser.starts.isEmpty());

    pickerFails = true;
    find<QPushButton>(QStringLiteral("explorer.pane.startFolder.choose"))->click();
    EXPECT_EQ(pickerRequests.size(), 2);
    EXPECT_EQ(chooser.starts.size(), 1);
    module->stop();
    settle(*module);
}

// With the module gone the controls go on showing the stored values; nothing is stored, and a folder chosen in
// the dialog is dropped.
TEST_F(ExplorerPaneTest, EditsDoNothingOnceTheModuleIsGone)
{
    build();
    module.reset();
    const auto before = memory->data(ExplorerSettings::key());
    toggle("explorer.pane.showsTree")->click();
    EXPECT_TRUE(toggle("explorer.pane.showsTree")->isChecked());
    find<QPushButton>(QStringLiteral("explorer.pane.clearRecents"))->click();
    chooser.answer = QStringLiteral("/srv");
    find<QPushButton>(QStringLiteral("explorer.pane.startFolder.choose"))->click();
    EXPECT_EQ(chooser.starts.size(), 1);
    EXPECT_EQ(memory->data(ExplorerSettings::key()), before);
    EXPECT_EQ(center->posted().size(), 0);
}

}  // namespace
}  // namespace qv::satellites::test
