#include <array>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSlider>

#include "Common/LogCapture.h"
#include "FakeTapPort.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Keys/KeyCode.h"
#include "QuorvelleUI/PreferencesWindowEvents.h"
#include "Switcher/EventTapCapture.h"
#include "Switcher/SwitcherPane.h"
#include "Switcher/SwitcherPaneModel.h"
#include "SwitcherModuleFixture.h"

namespace qv::switcher::test {

namespace {

/// A key press as the X11 platform delivers it: the native scan code is the key's X keycode.
bool press(QWidget& target, KeyCode key, Qt::KeyboardModifiers modifiers)
{
    QKeyEvent event(QEvent::KeyPress, Qt::Key_unknown, modifiers, x11Keycode(key), 0, 0);
    event.setAccepted(false);
    QCoreApplication::sendEvent(&target, &event);
    return event.isAccepted();
}

class SwitcherPaneTest : public SwitcherModuleTest {
protected:
    SwitcherPaneTest()
    {
        makeModule(0ms);
        m_pane.reset(static_cast<SwitcherPane*>(m_module->makePreferencesPane(ModulePaneContext{}, nullptr)));
    }
    SwitcherBindingRecorderButton* recorder(const QString& labelKey) const
    {
        return m_pane->findChild<SwitcherBindingRecorderButton*>(QStringLiteral("switcher.pane.recorder.") + labelKey);
    }
    std::unique_ptr<SwitcherPane> m_pane;
};

}  // namespace

TEST_F(SwitcherPaneTest, RecordingVerdicts)
{
    const QString applications = QStringLiteral("switcher.pane.binding.applications");
    const QString duplicateOfWindows =
        L::string("switcher.pane.shortcuts.duplicate").arg(L::string("switcher.pane.binding.windows"));
    struct Step {
        KeyCode key;
        Qt::KeyboardModifiers modifiers;
        bool stillRecording;
        std::optional<QString> message;
    };
    struct Case {
        const char* name;
        QList<Step> steps;
    };
    const std::array<Case, 5> cases{{
        {"Escape ends recording and leaves the shortcut", {{KeyCode::escape, Qt::NoModifier, false, std::nullopt}}},
        {"no modifier keeps recording; the row's own combination then saves nothing",
         {{KeyCode::tab, Qt::NoModifier, true, L::string("prefs.shortcuts.noModifier")},
          {KeyCode::tab, Qt::AltModifier, false, L::string("prefs.shortcuts.noModifier")}}},
        {"reserved", {{KeyCode::q, Qt::MetaModifier, false, L::string("prefs.shortcuts.reserved")}}},
        {"a duplicate names the other row", {{KeyCode::tab, Qt::MetaModifier, false, duplicateOfWindows}}},
        {"Escape keeps an earlier message",
         {{KeyCode::tab, Qt::NoModifier, true, L::string("prefs.shortcuts.noModifier")},
          {KeyCode::escape, Qt::NoModifier, false, L::string("prefs.shortcuts.noModifier")}}},
    }};
    const SwitcherSettings before = stored();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SwitcherBindingRecorderButton* button = recorder(applications);
        ASSERT_TRUE(button);
        button->button()->click();
        ASSERT_TRUE(button->isRecording());
        EXPECT_FALSE(button->message()) << "a new recording clears the message";
        for (const Step& step : c.steps) {
            EXPECT_TRUE(press(*m_pane, step.key, step.modifiers)) << "the recorder swallows the key";
            EXPECT_EQ(button->isRecording(), step.stillRecording);
            EXPECT_EQ(button->message(), step.message);
            // The verdict is shown in a line a screen reader announces.
            auto* line = button->findChild<QLabel*>(QStringLiteral("switcher.pane.recorder.message.") + applications);
            ASSERT_TRUE(line);
            EXPECT_EQ(QAccessible::queryAccessibleInterface(line)->role(), QAccessible::AlertMessage);
            EXPECT_EQ(line->text(), step.message.value_or(QString()));
        }
        button->stop();
        EXPECT_EQ(stored().bindings, before.bindings);
    }
}

TEST_F(SwitcherPaneTest, AnAcceptedRecordingIsSavedAndRestoreBringsTheDefaultsBack)
{
    auto* restore = m_pane->findChild<QPushButton*>(QStringLiteral("switcher.pane.shortcuts.restore"));
    ASSERT_TRUE(restore);
    EXPECT_FALSE(restore->isEnabled());
    SwitcherBindingRecorderButton* button = recorder(QStringLiteral("switcher.pane.binding.applications"));
    button->button()->click();
    press(*m_pane, KeyCode::grave, Qt::AltModifier);
    EXPECT_EQ(stored().bindings[2].base, (HotkeyBinding{KeyCode::grave, ModifierCombo::option}));
    EXPECT_TRUE(restore->isEnabled());
    restore->click();
    EXPECT_EQ(stored().bindings, HotkeyCapture::defaultBindings());
    EXPECT_FALSE(restore->isEnabled());
}

TEST_F(SwitcherPaneTest, InactiveApplicationRowsAreHiddenButStillDuplicates)
{
    auto* toggle = m_pane->findChild<QCheckBox*>(QStringLiteral("switcher.pane.applicationsHotkey"));
    ASSERT_TRUE(toggle);
    toggle->click();
    EXPECT_FALSE(stored().applicationsHotkeyEnabled);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(recorder(QStringLiteral("switcher.pane.binding.applications")));
    SwitcherBindingRecorderButton* button = recorder(QStringLiteral("switcher.pane.binding.windows"));
    ASSERT_TRUE(button);
    button->button()->click();
    press(*m_pane, KeyCode::tab, Qt::AltModifier);
    EXPECT_EQ(button->message(),
              L::string("switcher.pane.shortcuts.duplicate").arg(L::string("switcher.pane.binding.applications")));
}

TEST_F(SwitcherPaneTest, ClosingThePreferencesOrHidingThePaneEndsRecording)
{
    for (const bool byHiding : {false, true}) {
        SCOPED_TRACE(byHiding ? "hidden" : "window closing");
        SwitcherBindingRecorderButton* button = recorder(QStringLiteral("switcher.pane.binding.windows"));
        {
            // The offscreen platform says it cannot pass size hints on whenever a shown pane lays out again.
            const qv::test::LogCapture platformNotes;
            m_pane->show();
            button->button()->click();
            ASSERT_TRUE(button->isRecording());
            if (byHiding)
                m_pane->hide();
            else
                Q_EMIT agent::PreferencesWindowEvents::instance().willClose();
            EXPECT_FALSE(button->isRecording());
            m_pane->hide();
        }
        EXPECT_FALSE(press(*m_pane, KeyCode::q, Qt::MetaModifier)) << "no key is swallowed afterwards";
    }
}

TEST_F(SwitcherPaneTest, SliderAndActionsSaveThroughTheModule)
{
    auto* slider = m_pane->findChild<QSlider*>(QStringLiteral("switcher.pane.thumbnailSize"));
    ASSERT_TRUE(slider);
    const int start = slider->value();
    for (int position = start + 1; position <= start + 3; ++position) {
        slider->setValue(position);
        EXPECT_EQ(stored().thumbnailSize, position * 10.0) << "every step of a drag is saved";
    }
    EXPECT_EQ(slider->minimum() * 10, 90);
    EXPECT_EQ(slider->maximum() * 10, 400);

    // Close cannot be switched off: validation puts it back.
    SwitcherPaneModel* model = m_module->paneModelIfNeeded();
    model->update([](SwitcherSettings& s) { s.thumbnailActions.remove(ui::ThumbnailAction::close); });
    EXPECT_TRUE(stored().thumbnailActions.contains(ui::ThumbnailAction::close));
    EXPECT_TRUE(model->settings().thumbnailActions.contains(ui::ThumbnailAction::close));

    m_module.reset();
    const SwitcherSettings before = stored();
    model = nullptr;
    slider->setValue(slider->value() + 1);
    EXPECT_EQ(stored(), before) << "edits after the module is gone change nothing";
}

// Another program keeps a switcher shortcut: the tap port's refusal reaches the pane as a notice naming the
// shortcut, in the suite's language, on every pane made meanwhile, and goes once the shortcut is taken or the
// switcher stops.
TEST_F(SwitcherModuleTest, APaneTellsWhichShortcutsAnotherProgramKeeps)
{
    const auto restore = qScopeGuard([] { L::setPreferredLanguage(std::nullopt); });
    auto control = std::make_shared<FakePortControl>();
    makeModule(0ms, std::make_unique<EventTapCapture>(control->maker(control)));
    ASSERT_TRUE(m_module->start());
    const auto noticeOf = [](SwitcherPane& pane) {
        return pane.findChild<QLabel*>(QStringLiteral("switcher.pane.shortcuts.heldElsewhere"));
    };
    const auto line = [](const SwitcherBinding& binding, const QString& language) {
        return L::string(QStringLiteral("switcher.pane.shortcuts.heldElsewhere"), language)
            .arg(L::string(bindingLabelKey(binding), language), binding.base.displayName());
    };
    std::unique_ptr<SwitcherPane> first(
        static_cast<SwitcherPane*>(m_module->makePreferencesPane(ModulePaneContext{}, nullptr)));
    QLabel* notice = noticeOf(*first);
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->isHidden()) << "nothing is held elsewhere yet";
    QAccessibleInterface* announced = QAccessible::queryAccessibleInterface(notice);
    ASSERT_TRUE(announced);
    EXPECT_EQ(announced->role(), QAccessible::AlertMessage) << "a screen reader tells it as it appears";

    const SwitcherBinding windows = windowsBinding();
    const SwitcherBinding applications = applicationsBinding();
    control->heldElsewhere({windows, applications});
    drainEvents();
    const QString english =
        line(windows, QStringLiteral("en")) + QLatin1Char('\n') + line(applications, QStringLiteral("en"));
    L::setPreferredLanguage(QStringLiteral("en"));
    std::unique_ptr<SwitcherPane> again(
        static_cast<SwitcherPane*>(m_module->makePreferencesPane(ModulePaneContext{}, nullptr)));
    for (SwitcherPane* pane : {first.get(), again.get()}) {
        EXPECT_FALSE(noticeOf(*pane)->isHidden());
        EXPECT_EQ(noticeOf(*pane)->accessibleName(), noticeOf(*pane)->text());
    }
    EXPECT_EQ(noticeOf(*again)->text(), english);
    EXPECT_TRUE(noticeOf(*again)->text().contains(windows.base.displayName()));

    // Made in the other language, the pane speaks it.
    L::setPreferredLanguage(QStringLiteral("pt-BR"));
    std::unique_ptr<SwitcherPane> portuguese(
        static_cast<SwitcherPane*>(m_module->makePreferencesPane(ModulePaneContext{}, nullptr)));
    const QString brazilian =
        line(windows, QStringLiteral("pt-BR")) + QLatin1Char('\n') + line(applications, QStringLiteral("pt-BR"));
    EXPECT_NE(brazilian, english);
    EXPECT_EQ(noticeOf(*portuguese)->text(), brazilian);

    // One shortcut taken: only the other is named.
    control->heldElsewhere({applications});
    drainEvents();
    EXPECT_EQ(noticeOf(*portuguese)->text(), line(applications, QStringLiteral("pt-BR")));
    control->heldElsewhere({});
    drainEvents();
    for (SwitcherPane* pane : {first.get(), again.get(), portuguese.get()})
        EXPECT_TRUE(noticeOf(*pane)->isHidden()) << "every shortcut is taken";

    control->heldElsewhere({windows});
    drainEvents();
    EXPECT_FALSE(noticeOf(*first)->isHidden());
    m_module->stop();
    EXPECT_TRUE(noticeOf(*first)->isHidden()) << "a stopped switcher waits for nothing";
    EXPECT_TRUE(m_module->heldElsewhere().isEmpty());
}

}  // namespace qv::switcher::test
