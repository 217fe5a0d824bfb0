#include "ExplorerApp/RibbonView.h"

#include <algorithm>
#include <cmath>

#include <QFrame>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

#include "ExplorerApp/RibbonBodyView.h"
#include "ExplorerApp/RibbonStripButton.h"
#include "ExplorerCore/CommandCatalog.h"
#include "ExplorerCore/RibbonLayout.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleUI/SystemPalette.h"

namespace qv::explorerapp {

using explorer::CommandCatalog;
using explorer::CommandID;
using explorer::RibbonLayout;
using explorer::RibbonTab;
using explorer::RibbonTabBody;
using explorer::RibbonTabID;

void RibbonView::peek(RibbonTabID tab, RibbonStripButton* button)
{
    const auto found = std::find_if(m_tabs.cbegin(), m_tabs.cend(), [tab](const RibbonTab& t) { return t.id == tab; });
    if (found == m_tabs.cend() || found->body.kind == RibbonTabBody::Kind::menu || !button)
        return;
    closePeek();

    auto* frame = new QFrame(this, Qt::Popup | Qt::FramelessWindowHint);
    frame->setObjectName(QStringLiteral("ribbon.peek"));
    frame->setAccessibleName(L::string(explorer::titleKey(tab)));
    frame->setFrameShape(QFrame::NoFrame);
    frame->setAutoFillBackground(true);
    QPalette palette = frame->palette();
    palette.setColor(QPalette::Window, ui::SystemPalette::color(ui::SystemColor::controlBackground));
    frame->setPalette(palette);
    RibbonBodyView* body = makeBody(found->body.groups, frame);
    body->setObjectName(QStringLiteral("ribbon.peekBody"));
    if (m_context)
        for (RibbonGroupView* group : body->groupViews())
            group->applyContext(*m_context);
    // As wide as its groups need at the ribbon's width, never wider than the ribbon.
    const QList<explorer::RibbonGroupPresentation> fit = RibbonLayout::fit(body->groups(), width(), body->metrics());
    const int peekWidth = std::min(int(std::ceil(RibbonLayout::width(fit, body->metrics()))), width());
    body->setGeometry(0, 0, peekWidth, RibbonBodyView::kHeight);
    frame->resize(peekWidth, RibbonBodyView::kHeight);

    m_peek = frame;
    m_peekBody = body;
    m_peekTab = tab;
    m_dismissedTab.reset();
    applyTabSelection();

    // Under its tab, kept within the ribbon's width.
    QPoint at = button->mapToGlobal(QPoint(0, button->height()));
    const int left = mapToGlobal(QPoint(0, 0)).x();
    at.setX(std::max(left, std::min(at.x(), left + width() - peekWidth)));
    frame->move(at);
    frame->show();
    // Watched only once shown, so that its first hide is its closing.
    frame->installEventFilter(this);
}

void RibbonView::closePeek()
{
    if (!m_peek)
        return;
    QFrame* frame = m_peek;
    // Cleared before the hide, which then finds no peek of the ribbon's to report.
    m_peek = nullptr;
    m_peekBody = nullptr;
    m_peekTab.reset();
    frame->removeEventFilter(this);
    frame->hide();
    frame->deleteLater();
    applyTabSelection();
}

void RibbonView::peekClosedItself()
{
    QFrame* frame = m_peek;
    if (!frame)
        return;
    m_peek = nullptr;
    m_peekBody = nullptr;
    m_peekTab.reset();
    frame->removeEventFilter(this);
    frame->deleteLater();
    applyTabSelection();
}

bool RibbonView::pressOnPeek(const QMouseEvent& press)
{
    // A press outside the popup closes it. On the peeked tab's own button it is remembered, so that the click
    // it starts does not open the peek again; on any tab it finishes as that tab's click on release.
    if (press.button() != Qt::LeftButton || !m_peekTab || m_peek->rect().contains(press.position().toPoint()))
        return false;
    const QPoint global = press.globalPosition().toPoint();
    std::optional<RibbonTabID> pressed;
    for (auto it = m_tabButtons.cbegin(); it != m_tabButtons.cend(); ++it) {
        if (it.value()->isVisible() && it.value()->rect().contains(it.value()->mapFromGlobal(global)))
            pressed = it.key();
    }
    if (!pressed)
        return false;
    if (pressed == m_peekTab) {
        m_dismissedTab = m_peekTab;
        m_dismissedAt = press.timestamp();
    }
    m_pressedThroughPeek = pressed;
    if (QWindow* handle = window()->windowHandle(); handle && handle != m_releaseWatch) {
        handle->installEventFilter(this);
        m_releaseWatch = handle;
    }
    return false;
}

bool RibbonView::releaseThroughPeek(const QMouseEvent& release)
{
    if (m_releaseWatch)
        m_releaseWatch->removeEventFilter(this);
    m_releaseWatch = nullptr;
    const std::optional<RibbonTabID> tab = std::exchange(m_pressedThroughPeek, std::nullopt);
    if (release.button() != Qt::LeftButton || !tab)
        return false;
    RibbonStripButton* button = m_tabButtons.value(*tab);
    // A press Qt replayed to the tab makes the click itself.
    if (!button || button->isDown() || !button->isVisible()
        || !button->rect().contains(button->mapFromGlobal(release.globalPosition().toPoint())))
        return false;
    m_tabRelease = release.timestamp();
    selectTab(*tab);
    return false;
}

bool RibbonView::consumeDismissal(RibbonTabID tab, std::optional<quint64> now)
{
    const bool consumed = m_dismissedTab == tab && now && qint64(*now - m_dismissedAt) < qint64(kReclickMilliseconds);
    m_dismissedTab.reset();
    return consumed;
}

bool RibbonView::keyOnPeek(QKeyEvent& key)
{
    // A popup takes the keyboard, and the window's shortcuts do not answer while it is open: the collapse
    // shortcut is read here.
    const explorer::CommandDescriptor& descriptor = CommandCatalog::descriptor(CommandID::collapseRibbon);
    if (!descriptor.shortcut)
        return false;
    const std::optional<CommandMenuKeys::Equivalent> equivalent =
        CommandMenuKeys::equivalent(descriptor.shortcut->binding(m_keys.policy.primary));
    if (!equivalent)
        return false;
    const QKeySequence sequence = ExplorerMenuKeys::keySequence(*equivalent);
    const Qt::KeyboardModifiers modifiers =
        key.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (sequence.isEmpty() || sequence[0] != QKeyCombination(modifiers, Qt::Key(key.key())))
        return false;
    if (key.type() == QEvent::ShortcutOverride) {
        // Ours: delivered as a key press next.
        key.accept();
        return true;
    }
    dispatch(CommandID::collapseRibbon);
    return true;
}

}  // namespace qv::explorerapp
