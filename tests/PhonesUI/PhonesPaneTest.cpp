// The phones pane and its model, offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "Common/LogCapture.h"
#include "PhonesUI/PhonesPane.h"
#include "PhonesUI/PhonesPaneModel.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCoreUI/ModuleEnableSection.h"
#include "QuorvelleUI/SystemPalette.h"
#include "RecordingPages.h"

namespace qv::phones::panetest {

using Presentation = PhonesPaneModel::StatePresentation;
using ui::SystemColor;

const QString kExtension = QStringLiteral("phones.pane.extension");
const QString kVolumes = QStringLiteral("phones.pane.volumes");
const QString kNotifications = QStringLiteral("phones.pane.notifications");

/// Shown offscreen, a window only logs that the screen cannot pass size hints on; anything else is a fault.
void expectOnlySizeHintNotes(const qv::test::LogCapture& capture)
{
    for (const QString& message : capture.messages())
        EXPECT_TRUE(message.contains(QStringLiteral("propagateSizeHints"))) << message.toStdString();
}

class PhonesPaneTest : public ::testing::Test {
protected:
    void SetUp() override { L::setPreferredLanguage(QStringLiteral("en")); }
    void TearDown() override { L::setPreferredLanguage(std::nullopt); }

    /// The state label of a row: its accessible name is the state's text.
    static QString stateText(const QWidget& pane, const QString& row)
    {
        const auto* label = pane.findChild<QWidget*>(row + QStringLiteral(".state"));
        return label ? label->accessibleName() : QString();
    }
    /// The symbol the state's picture draws (named for screen readers by the state's text).
    static QString stateSymbol(const QWidget& pane, const QString& row)
    {
        const auto* symbol = pane.findChild<QLabel*>(row + QStringLiteral(".state.symbol"));
        if (!symbol)
            return {};
        EXPECT_EQ(symbol->accessibleName(), stateText(pane, row));
        return symbol->property("qvSymbol").toString();
    }
    static QColor stateColour(const QWidget& pane, const QString& row)
    {
        const auto* text = pane.findChild<QLabel*>(row + QStringLiteral(".state.text"));
        return text ? text->palette().color(QPalette::WindowText) : QColor();
    }

    PhonesPaneModel model;
};

// Each state's text key, symbol and tint.
TEST_F(PhonesPaneTest, StatePresentations)
{
    const QString unknown = QStringLiteral("questionmark.circle");
    const QString good = QStringLiteral("checkmark.circle.fill");
    const QString warning = QStringLiteral("exclamationmark.triangle.fill");
    struct Case {
        const char* name;
        Presentation shown;
        Presentation expected;
    };
    const Case cases[] = {
        {"extension unknown",
         PhonesPaneModel::presentation(HandsetProviderState::unknown),
         {QStringLiteral("phones.pane.state.unknown"), unknown, SystemColor::secondaryLabel}},
        {"extension on",
         PhonesPaneModel::presentation(HandsetProviderState::enabled),
         {QStringLiteral("phones.pane.state.on"), good, SystemColor::green}},
        {"extension off",
         PhonesPaneModel::presentation(HandsetProviderState::disabled),
         {QStringLiteral("phones.pane.state.off"), warning, SystemColor::yellow}},
        {"volumes unknown",
         PhonesPaneModel::volumesPresentation(false),
         {QStringLiteral("phones.pane.state.unknown"), unknown, SystemColor::secondaryLabel}},
        {"volumes granted",
         PhonesPaneModel::volumesPresentation(true),
         {QStringLiteral("phones.pane.state.granted"), good, SystemColor::green}},
        {"volumes granted, another phone unreadable",
         PhonesPaneModel::volumesPresentation(true, true),
         {QStringLiteral("phones.pane.state.unreadable"), warning, SystemColor::yellow}},
        {"notifications not asked",
         PhonesPaneModel::presentation(NotificationPermission::notDetermined),
         {QStringLiteral("phones.pane.state.notificationsNotAsked"), unknown, SystemColor::secondaryLabel}},
        {"notifications on",
         PhonesPaneModel::presentation(NotificationPermission::granted),
         {QStringLiteral("phones.pane.state.notificationsOn"), good, SystemColor::green}},
        {"notifications off",
         PhonesPaneModel::presentation(NotificationPermission::denied),
         {QStringLiteral("phones.pane.state.notificationsOff"), warning, SystemColor::yellow}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.shown, c.expected);
        for (const QString& language : {QStringLiteral("en"), QStringLiteral("pt-BR")})
            EXPECT_NE(L::string(c.shown.textKey, language), c.shown.textKey) << language.toStdString();
    }
}

// A fresh model shows three secondary question marks; disabling the extension turns its row yellow; the same value
// again notifies nobody.
TEST_F(PhonesPaneTest, FreshModelAndOneChange)
{
    PhonesPane pane(model, ModulePaneContext{}, nullptr);
    EXPECT_EQ(stateText(pane, kExtension), L::string(QStringLiteral("phones.pane.state.unknown")));
    EXPECT_EQ(stateText(pane, kVolumes), L::string(QStringLiteral("phones.pane.state.unknown")));
    EXPECT_EQ(stateText(pane, kNotifications), L::string(QStringLiteral("phones.pane.state.notificationsNotAsked")));
    const QColor secondary = ui::SystemPalette::color(SystemColor::secondaryLabel);
    for (const QString& row : {kExtension, kVolumes, kNotifications}) {
        SCOPED_TRACE(row.toStdString());
        EXPECT_EQ(stateSymbol(pane, row), QStringLiteral("questionmark.circle"));
        EXPECT_EQ(stateColour(pane, row), secondary);
    }

    QSignalSpy extension(&model, &PhonesPaneModel::extensionStateChanged);
    model.setExtensionState(HandsetProviderState::disabled);
    EXPECT_EQ(extension.count(), 1);
    EXPECT_EQ(stateText(pane, kExtension), L::string(QStringLiteral("phones.pane.state.off")));
    EXPECT_EQ(stateSymbol(pane, kExtension), QStringLiteral("exclamationmark.triangle.fill"));
    EXPECT_EQ(stateColour(pane, kExtension), ui::SystemPalette::color(SystemColor::yellow));
    EXPECT_EQ(stateColour(pane, kVolumes), secondary);

    QSignalSpy volumes(&model, &PhonesPaneModel::removableVolumesConfirmedChanged);
    QSignalSpy permission(&model, &PhonesPaneModel::notificationPermissionChanged);
    model.setExtensionState(HandsetProviderState::disabled);
    model.setRemovableVolumesConfirmed(false);
    model.setNotificationPermission(NotificationPermission::notDetermined);
    EXPECT_EQ(extension.count(), 1);
    EXPECT_EQ(volumes.count(), 0);
    EXPECT_EQ(permission.count(), 0);
    model.setRemovableVolumesConfirmed(true);
    model.setNotificationPermission(NotificationPermission::granted);
    EXPECT_EQ(volumes.count(), 1);
    EXPECT_EQ(permission.count(), 1);
    EXPECT_EQ(stateText(pane, kVolumes), L::string(QStringLiteral("phones.pane.state.granted")));
    EXPECT_EQ(stateText(pane, kNotifications), L::string(QStringLiteral("phones.pane.state.notificationsOn")));
}

// A phone that could not be read turns the access row yellow and its note names it with why, in both languages;
// without one the row's own note comes back.
TEST_F(PhonesPaneTest, APhoneThatCannotBeReadIsNamedWithWhy)
{
    using Problem = phonescore::PhoneAccessProblem;
    const auto note = [](const QWidget& pane) {
        const auto* label = pane.findChild<QLabel*>(kVolumes + QStringLiteral(".note"));
        return label ? label->text() : QString();
    };
    PhonesPane pane(model, ModulePaneContext{}, nullptr);
    const QString ownNote = note(pane);
    QSignalSpy changed(&model, &PhonesPaneModel::unreadablePhonesChanged);
    const QList<PhonesPaneModel::UnreadablePhone> phones{
        {QStringLiteral("S1"), QStringLiteral("Pixel 8"), Problem::busy},
        {QStringLiteral("S2"), QStringLiteral("Moto %2 ç"), Problem::chargeOnly}};
    model.setUnreadablePhones(phones);
    model.setUnreadablePhones(phones);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(stateText(pane, kVolumes), QStringLiteral("Not readable"));
    EXPECT_EQ(stateColour(pane, kVolumes), ui::SystemPalette::color(SystemColor::yellow));
    EXPECT_EQ(note(pane), QStringLiteral("Pixel 8: in use by another program\nMoto %2 ç: charging only"));
    L::setPreferredLanguage(QStringLiteral("pt-BR"));
    PhonesPane portuguese(model, ModulePaneContext{}, nullptr);
    EXPECT_EQ(note(portuguese), QStringLiteral("Pixel 8: em uso por outro programa\nMoto %2 ç: só carregando"));
    model.setUnreadablePhones({});
    L::setPreferredLanguage(QStringLiteral("en"));
    PhonesPane cleared(model, ModulePaneContext{}, nullptr);
    EXPECT_EQ(note(cleared), ownNote);
    EXPECT_EQ(stateText(cleared, kVolumes), L::string(QStringLiteral("phones.pane.state.unknown")));
}

// In production no settings page opens, so neither button shows; the notifications row never has one.
TEST_F(PhonesPaneTest, NoButtonsWithoutPages)
{
    for (const auto permission :
         {NotificationPermission::notDetermined, NotificationPermission::granted, NotificationPermission::denied}) {
        model.setNotificationPermission(permission);
        PhonesPane production(model, ModulePaneContext{}, std::make_shared<NoSettingsPages>());
        PhonesPane withPages(model, ModulePaneContext{}, std::make_shared<test::RecordingPages>());
        EXPECT_TRUE(production.findChildren<QPushButton*>().isEmpty());
        EXPECT_EQ(withPages.findChildren<QPushButton*>().size(), 2);
        EXPECT_FALSE(withPages.findChild<QPushButton*>(kNotifications + QStringLiteral(".open")));
    }
}

// With pages to open, the two buttons open their addresses and change nothing in the model.
TEST_F(PhonesPaneTest, ButtonsOpenTheirPages)
{
    auto pages = std::make_shared<test::RecordingPages>();
    PhonesPane pane(model, ModulePaneContext{}, pages);
    QSignalSpy e(&model, &PhonesPaneModel::extensionStateChanged);
    QSignalSpy v(&model, &PhonesPaneModel::removableVolumesConfirmedChanged);
    QSignalSpy n(&model, &PhonesPaneModel::notificationPermissionChanged);
    auto* volumes = pane.findChild<QPushButton*>(kVolumes + QStringLiteral(".open"));
    ASSERT_TRUE(volumes);
    EXPECT_EQ(volumes->accessibleName(), L::string(QStringLiteral("phones.pane.volumes.open")));
    volumes->click();
    EXPECT_EQ(pages->opened, QStringList{PhonesPaneModel::removableVolumesSettingsURL});
    EXPECT_EQ(pages->opened.front(),
              QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_FilesAndFolders"));
    auto* extension = pane.findChild<QPushButton*>(kExtension + QStringLiteral(".open"));
    ASSERT_TRUE(extension);
    extension->click();
    EXPECT_EQ(pages->opened.back(),
              QStringLiteral("x-apple.systempreferences:com.apple.LoginItems-Settings.extension"));
    EXPECT_EQ(e.count() + v.count() + n.count(), 0);
    EXPECT_EQ(model.extensionState(), HandsetProviderState::unknown);
    EXPECT_FALSE(model.removableVolumesConfirmed());
}

// Each showing refreshes the module once; a module that is gone is not refreshed.
TEST_F(PhonesPaneTest, OneRefreshPerShowing)
{
    qv::test::LogCapture capture;
    auto module = std::make_unique<QObject>();
    int refreshes = 0;
    model.setModule(module.get(), [&] { ++refreshes; });
    PhonesPane pane(model, ModulePaneContext{}, nullptr);
    EXPECT_EQ(refreshes, 0);
    pane.show();
    EXPECT_EQ(refreshes, 1);
    model.setExtensionState(HandsetProviderState::enabled);
    EXPECT_EQ(refreshes, 1) << "a rebuild is no showing";
    pane.hide();
    pane.show();
    EXPECT_EQ(refreshes, 2);
    pane.hide();
    module.reset();
    pane.show();
    EXPECT_EQ(refreshes, 2);
    EXPECT_EQ(stateText(pane, kExtension), L::string(QStringLiteral("phones.pane.state.on")));
    expectOnlySizeHintNotes(capture);
}

// The module's switch comes first; every control has an object name and an accessible name, in both languages.
TEST_F(PhonesPaneTest, SwitchFirstAndEveryControlNamed)
{
    bool enabled = true;
    ModulePaneContext context;
    context.enableControls = ModuleEnableControls{};
    context.enableControls->moduleID = QStringLiteral("phones");
    context.enableControls->isEnabled = [&] { return enabled; };
    context.enableControls->setEnabled = [&](bool on) { enabled = on; };
    for (const QString& language : {QStringLiteral("en"), QStringLiteral("pt-BR")}) {
        SCOPED_TRACE(language.toStdString());
        L::setPreferredLanguage(language);
        PhonesPane pane(model, context, std::make_shared<test::RecordingPages>());
        auto* section = pane.findChild<ModuleEnableSection*>();
        ASSERT_TRUE(section);
        ASSERT_TRUE(section->enabledSwitch());
        EXPECT_TRUE(section->enabledSwitch()->isChecked());
        for (QWidget* w : pane.findChildren<QWidget*>()) {
            if (!qobject_cast<QPushButton*>(w) && !qobject_cast<QCheckBox*>(w))
                continue;
            EXPECT_FALSE(w->objectName().isEmpty());
            EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
        }
        const auto* note = pane.findChild<QLabel*>(QStringLiteral("phones.pane.note"));
        ASSERT_TRUE(note);
        EXPECT_EQ(note->text(), L::string(QStringLiteral("phones.pane.note")));
        EXPECT_NE(note->text(), QStringLiteral("phones.pane.note"));
        for (const QString& row : {kExtension, kVolumes, kNotifications}) {
            const auto* rowNote = pane.findChild<QLabel*>(row + QStringLiteral(".note"));
            ASSERT_TRUE(rowNote);
            EXPECT_NE(rowNote->text(), row + QStringLiteral(".note"));
        }
    }
}

}  // namespace qv::phones::panetest
