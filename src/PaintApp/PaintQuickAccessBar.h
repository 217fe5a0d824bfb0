#pragma once

#include <optional>

#include <QMap>
#include <QWidget>

#include "PaintCore/PaintCommand.h"
#include "PaintCore/PaintCommandState.h"
#include "PaintCore/QuickAccessBar.h"
#include "QuorvelleCore/Keys/ShortcutPolicy.h"

class QHBoxLayout;

namespace qv::ui {
class RibbonFlatButton;
}  // namespace qv::ui

namespace qv::paintapp {

using ui::RibbonFlatButton;

/// The small row of save, undo and redo buttons at the top of the paint window. A click reports its command;
/// enabling follows the command state and, while text is edited in place, the text editor's own undo state.
/// Its buttons are built when first needed. Main thread only.
class PaintQuickAccessBar final : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize buttonSize{26, 22};
    static constexpr int spacing = 2;
    static constexpr int inset = 6;

    explicit PaintQuickAccessBar(QWidget* parent = nullptr);

    /// `textEditor` is present only while text is edited in place.
    void apply(const paint::PaintCommandState& state,
               const std::optional<paint::QuickAccessBar::TextEditorState>& textEditor);
    void applyLanguage(const ShortcutPolicy& policy);

    QSize sizeHint() const override;

public Q_SLOTS:
    /// A button's click: the tag is the index of its command; any other tag is ignored.
    void buttonClicked(int tag);

Q_SIGNALS:
    void commandRequested(qv::paint::PaintCommand command);

private:
    void build();

    QHBoxLayout* m_layout = nullptr;
    QMap<paint::PaintCommand, RibbonFlatButton*> m_buttons;
};

}  // namespace qv::paintapp
