#include "Agent/AppModel.h"

namespace qv::agent {

namespace {

/// Stores the value in both cases; tells only when it differs.
template <class T, class Signal>
void assign(AppModel* model, T& member, const T& value, Signal signal)
{
    const bool differs = !(member == value);
    member = value;
    if (differs)
        Q_EMIT(model->*signal)();
}

}  // namespace

AppModel::AppModel(RerurPreferences preferences, QObject* parent)
    : QObject(parent), m_preferences(std::move(preferences))
{
}

void AppModel::setPreferences(const RerurPreferences& preferences)
{
    assign(this, m_preferences, preferences, &AppModel::preferencesChanged);
}

void AppModel::incrementLanguageVersion()
{
    ++m_languageVersion;
    Q_EMIT languageVersionChanged();
}

void AppModel::incrementHotkeysVersion()
{
    ++m_hotkeysVersion;
    Q_EMIT hotkeysVersionChanged();
}

void AppModel::setAccessibilityGranted(bool granted)
{
    assign(this, m_accessibilityGranted, granted, &AppModel::accessibilityGrantedChanged);
}

void AppModel::setScreenRecordingGranted(bool granted)
{
    assign(this, m_screenRecordingGranted, granted, &AppModel::screenRecordingGrantedChanged);
}

void AppModel::setLaunchesAtLogin(bool launches)
{
    assign(this, m_launchesAtLogin, launches, &AppModel::launchesAtLoginChanged);
}

void AppModel::setLoginItemError(const std::optional<QString>& text)
{
    assign(this, m_loginItemError, text, &AppModel::loginItemErrorChanged);
}

void AppModel::setAppliedSystemSettings(const QList<SystemSetting>& settings)
{
    assign(this, m_appliedSystemSettings, settings, &AppModel::appliedSystemSettingsChanged);
}

void AppModel::setSystemSettingsError(const std::optional<QString>& text)
{
    assign(this, m_systemSettingsError, text, &AppModel::systemSettingsErrorChanged);
}

void AppModel::setHotkeyError(const std::optional<QString>& text)
{
    assign(this, m_hotkeyError, text, &AppModel::hotkeyErrorChanged);
}

}  // namespace qv::agent

#include "moc_AppModel.cpp"
