#include "PaintApp/PaintQuickAccessBar.h"

#include <QHBoxLayout>

#include "PaintApp/PaintGlyph.h"
#include "QuorvelleUI/RibbonFlatButton.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCoreUI/RerurToolTip.h"

namespace qv::paintapp {

using paint::PaintCommand;
using paint::QuickAccessBar;

PaintQuickAccessBar::PaintQuickAccessBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("paint.quickAccessBar"));
    setAccessibleName(L::string(QStringLiteral("paint.quickAccess")));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize PaintQuickAccessBar::sizeHint() const
{
    const auto n = int(QuickAccessBar::commands().size());
    return {n * buttonSize.width() + 2 * inset + (n - 1) * spacing, buttonSize.height()};
}

void PaintQuickAccessBar::build()
{
    if (m_layout)
        return;
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(inset, 0, inset, 0);
    m_layout->setSpacing(spacing);
    const QList<PaintCommand>& commands = QuickAccessBar::commands();
    for (int tag = 0; tag < commands.size(); ++tag) {
        const PaintCommand command = commands[tag];
        auto* button = new RibbonFlatButton(RibbonFlatButton::Kind::momentary, this);
        button->setObjectName(QStringLiteral("paint.quickAccess.") + rawString(command));
        button->setAccessibleName(L::string(paint::titleKey(command)));
        button->setLayout(RibbonFlatButton::Layout::compact);
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->setIcon(PaintGlyph::image(command, 13).icon());
        button->setIconSize(QSize(13, 13));
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedSize(buttonSize);
        connect(button, &RibbonFlatButton::clicked, this, [this, tag] { buttonClicked(tag); });
        m_layout->addWidget(button, 0, Qt::AlignVCenter);
        m_buttons.insert(command, button);
    }
    setFixedSize(sizeHint());
}

void PaintQuickAccessBar::buttonClicked(int tag)
{
    const QList<PaintCommand>& commands = QuickAccessBar::commands();
    if (tag < 0 || tag >= commands.size())
        return;
    Q_EMIT commandRequested(commands[tag]);
}

void PaintQuickAccessBar::apply(const paint::PaintCommandState& state,
                                const std::optional<QuickAccessBar::TextEditorState>& textEditor)
{
    build();
    for (auto it = m_buttons.cbegin(); it != m_buttons.cend(); ++it) {
        const bool enabled = QuickAccessBar::isEnabled(it.key(), state, textEditor);
        if (it.value()->isEnabled() != enabled)
            it.value()->setEnabled(enabled);
    }
}

void PaintQuickAccessBar::applyLanguage(const ShortcutPolicy& policy)
{
    build();
    setAccessibleName(L::string(QStringLiteral("paint.quickAccess")));
    for (auto it = m_buttons.cbegin(); it != m_buttons.cend(); ++it) {
        const QString title = L::string(paint::titleKey(it.key()));
        it.value()->setText(title);
        it.value()->setAccessibleName(title);
        setRerurToolTip(it.value(), QuickAccessBar::toolTip(title, it.key(), policy));
    }
}

}  // namespace qv::paintapp

#include "moc_PaintQuickAccessBar.cpp"
