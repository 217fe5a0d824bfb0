#pragma once

#include <QGroupBox>
#include <QHash>

#include "QuorvelleUI/GreenButtonMode.h"
#include "QuorvelleUI/ThumbnailActions.h"

class QCheckBox;
class QComboBox;
class QLabel;

namespace qv::ui {

/// The settings section that edits one thumbnail-action configuration: a check box per action in button order,
/// the maximize button's mode and a note. It holds no state of its own: it shows the values its owner set, and a
/// user's edit only goes out through the two signals; what it shows changes when the owner sets new values. The
/// actions always on show checked and cannot be switched off; the mode can be picked only while maximize is
/// enabled. Nothing is emitted but for a user's edit.
class ThumbnailActionsSection final : public QGroupBox {
    Q_OBJECT
public:
    ThumbnailActionsSection(const ThumbnailActionSet& enabled, GreenButtonMode greenMode, QWidget* parent = nullptr);

    void setValues(const ThumbnailActionSet& enabled, GreenButtonMode greenMode);

Q_SIGNALS:
    /// The user switched an action on or off.
    void actionToggled(qv::ui::ThumbnailAction action, bool on);
    /// The user picked a mode.
    void greenModeChosen(qv::ui::GreenButtonMode mode);

private:
    void render();

    ThumbnailActionSet m_enabled;
    GreenButtonMode m_greenMode;
    QHash<ThumbnailAction, QCheckBox*> m_toggles;
    QComboBox* m_greenPicker = nullptr;
    QLabel* m_note = nullptr;
};

}  // namespace qv::ui
