#pragma once

#include <optional>

#include <QString>

#include "QuorvelleCore/Keys/HotkeyBinding.h"
#include "QuorvelleCore/Keys/ShortcutProposal.h"
#include "QuorvelleUI/RebuildingPane.h"

namespace qv::agent {

class AppDelegate;
class ShortcutRecorder;

/// The preferences window's Shortcuts section: one row per global hot key that an enabled module declares,
/// in registration order and then the module's own order, each with a recorder that re-binds it through the
/// module coordinator. An accepted re-binding bumps the model's hot-key counter, which rebuilds the rows with
/// the module's new claims; a refused one puts the module's own binding back into the recorder with the
/// refusal's text. The model's hot-key error, such as a re-bound key the system would not register, shows
/// above the rows. Without rows the pane shows only the empty text. Main thread only.
class ShortcutsPane final : public ui::RebuildingPane {
    Q_OBJECT

public:
    explicit ShortcutsPane(AppDelegate& app, QWidget* parent = nullptr);
    ~ShortcutsPane() override;

protected:
    QWidget* buildContent() override;

private:
    void rebind(ShortcutRecorder* recorder, const HotkeyBinding& binding, const QString& ownerID,
                const QString& actionID);
    /// The binding the module holds now; none when the action is gone.
    std::optional<HotkeyBinding> actualBinding(const QString& ownerID, const QString& actionID) const;
    QString refusalText(const ShortcutProposal& proposal) const;

    AppDelegate& m_app;
};

}  // namespace qv::agent
