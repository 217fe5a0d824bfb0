#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QStringList>

#include "QuorvelleCore/Modules/Module.h"

namespace qv::test {

/// A module that records what is asked of it in a log shared by several modules ("snap.start", ...).
class FakeModule final : public Module {
    Q_OBJECT
public:
    FakeModule(QString id, std::shared_ptr<QStringList> log, ModuleKind kind = ModuleKind::builtIn);

    QString id() const override { return m_id; }
    QString symbolName() const override { return QStringLiteral("square"); }
    ModuleKind kind() const override { return m_kind; }
    bool isRunning() const override { return running; }
    Expected<void, SuiteError> start() override;
    void stop() override;
    Expected<void, SuiteError> userEnabled() override;
    void userDisabled() override;
    QList<HotkeyClaim> hotkeys() const override { return claims; }
    void hotkeyFired(const HotkeyClaim& claim) override { fired.append(claim); }
    void setHotkey(const HotkeyBinding& binding, const QString& actionID) override;
    bool wantsAutomaticRestart() const override { return wantsRestart; }
    QList<OnboardingItem> onboardingItems() const override { return onboarding; }
    bool hasPreferencesPane() const override { return bool(pane); }
    /// `pane`'s widget, or none without one.
    QWidget* makePreferencesPane(const ModulePaneContext& context, QWidget* parent) override;

    bool running = false;
    std::optional<SuiteError> failStart;
    bool wantsRestart = false;
    QList<HotkeyClaim> claims;
    QList<HotkeyClaim> fired;
    QList<OnboardingItem> onboarding;
    /// Builds the module's pane from the window's context (its enable section from the controls); none: no pane.
    std::function<QWidget*(const ModulePaneContext& context, QWidget* parent)> pane;
    /// Called with each event name ("userDisabled", ...) before the module acts on it.
    std::function<void(const QString& event)> observer;

private:
    void record(const QString& event);

    QString m_id;
    ModuleKind m_kind;
    std::shared_ptr<QStringList> m_log;
};

}  // namespace qv::test
