#pragma once

#include <optional>

#include <QList>
#include <QObject>
#include <QString>

#include "QuorvelleCore/Settings/RerurPreferences.h"
#include "QuorvelleCore/System/SystemSetting.h"

namespace qv::agent {

/// The one state object behind every window of the agent. Each member has its own change signal, emitted
/// only when an assignment brings a different value; editing the preferences in place and incrementing a
/// counter always signal, since their readers rebuild on them. Main thread only.
class AppModel final : public QObject {
    Q_OBJECT

public:
    explicit AppModel(RerurPreferences preferences, QObject* parent = nullptr);

    const RerurPreferences& preferences() const { return m_preferences; }
    void setPreferences(const RerurPreferences& preferences);
    /// Changes fields of the working copy in place; signals even when nothing differs afterwards.
    template <class Edit>
    void editPreferences(Edit&& edit)
    {
        edit(m_preferences);
        Q_EMIT preferencesChanged();
    }

    qint64 languageVersion() const { return m_languageVersion; }
    void incrementLanguageVersion();
    qint64 hotkeysVersion() const { return m_hotkeysVersion; }
    void incrementHotkeysVersion();

    bool accessibilityGranted() const { return m_accessibilityGranted; }
    void setAccessibilityGranted(bool granted);
    bool screenRecordingGranted() const { return m_screenRecordingGranted; }
    void setScreenRecordingGranted(bool granted);
    bool launchesAtLogin() const { return m_launchesAtLogin; }
    void setLaunchesAtLogin(bool launches);

    const std::optional<QString>& loginItemError() const { return m_loginItemError; }
    void setLoginItemError(const std::optional<QString>& text);
    const QList<SystemSetting>& appliedSystemSettings() const { return m_appliedSystemSettings; }
    void setAppliedSystemSettings(const QList<SystemSetting>& settings);
    const std::optional<QString>& systemSettingsError() const { return m_systemSettingsError; }
    void setSystemSettingsError(const std::optional<QString>& text);
    const std::optional<QString>& hotkeyError() const { return m_hotkeyError; }
    void setHotkeyError(const std::optional<QString>& text);

Q_SIGNALS:
    void preferencesChanged();
    void languageVersionChanged();
    void hotkeysVersionChanged();
    void accessibilityGrantedChanged();
    void screenRecordingGrantedChanged();
    void launchesAtLoginChanged();
    void loginItemErrorChanged();
    void appliedSystemSettingsChanged();
    void systemSettingsErrorChanged();
    void hotkeyErrorChanged();

private:
    RerurPreferences m_preferences;
    qint64 m_languageVersion = 0;
    qint64 m_hotkeysVersion = 0;
    bool m_accessibilityGranted = false;
    bool m_screenRecordingGranted = false;
    bool m_launchesAtLogin = false;
    std::optional<QString> m_loginItemError;
    QList<SystemSetting> m_appliedSystemSettings;
    std::optional<QString> m_systemSettingsError;
    std::optional<QString> m_hotkeyError;
};

}  // namespace qv::agent
