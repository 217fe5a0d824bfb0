#pragma once

#include <optional>

#include <QWidget>

#include "QuorvelleCoreUI/ModuleEnableControls.h"

class QCheckBox;
class QLabel;

namespace qv {

/// The top of every module pane: the module's on/off switch and, for the document applications, the
/// keep-in-Dock switch with its note. Without controls it shows nothing. The switches hold no state of
/// their own: they show what the callbacks return, read again at every refresh.
class ModuleEnableSection final : public QWidget {
    Q_OBJECT
public:
    explicit ModuleEnableSection(std::optional<ModuleEnableControls> controls, QWidget* parent = nullptr);

    /// Reads the callbacks again; called after every flip and whenever the section is shown.
    void refresh();

    /// Null when there are no controls / no keep-in-Dock.
    QCheckBox* enabledSwitch() const { return m_enabled; }
    QCheckBox* keepInDockSwitch() const { return m_keepInDock; }
    QLabel* keepInDockNote() const { return m_note; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void onEnabledToggled(bool on);
    void onKeepInDockToggled(bool on);

    std::optional<ModuleEnableControls> m_controls;
    QCheckBox* m_enabled = nullptr;
    QCheckBox* m_keepInDock = nullptr;
    QLabel* m_note = nullptr;
};

}  // namespace qv
