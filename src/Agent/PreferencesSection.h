#pragma once

#include <QObject>
#include <QString>

namespace qv::agent {

/// A section of the preferences window: one of the suite's own panes, or a module's pane by module id.
struct PreferencesSection {
    enum class Kind { general, module, shortcuts, updates, about };

    Kind kind = Kind::general;
    QString moduleID;  ///< only for `module`

    static PreferencesSection general() { return {}; }
    static PreferencesSection module(QString id) { return {Kind::module, std::move(id)}; }
    static PreferencesSection shortcuts() { return {Kind::shortcuts, {}}; }
    static PreferencesSection updates() { return {Kind::updates, {}}; }
    static PreferencesSection about() { return {Kind::about, {}}; }

    bool operator==(const PreferencesSection&) const = default;
};

/// The selected section, shared by the sidebar and the detail column. Survives closing the window; a new
/// process starts at General. Main thread only.
class PreferencesSelection final : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    const PreferencesSection& section() const { return m_section; }
    /// Stores the section; tells only when it differs from the current one.
    void setSection(const PreferencesSection& section);

Q_SIGNALS:
    void sectionChanged();

private:
    PreferencesSection m_section;
};

}  // namespace qv::agent
