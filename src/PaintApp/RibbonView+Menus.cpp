#include "PaintApp/RibbonView.h"

#include <algorithm>

#include <QAction>
#include <QMenu>
#include <QScrollArea>
#include <QWidgetAction>

#include "PaintApp/PaintGlyph.h"
#include "PaintApp/RibbonScrollArrow.h"
#include "PaintApp/RibbonSplitButton.h"
#include "PaintApp/RibbonThicknessSlider.h"
#include "PaintCore/PaintRules.h"
#include "PaintCore/RibbonLayout.h"
#include "QuorvelleCore/Foundation/EnumTable.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::paintapp {

using namespace qv::paint;
using Entries = QList<std::optional<PaintCommand>>;

namespace {

template <typename E>
std::optional<E> named(const QVariant& data)
{
    if (data.typeId() != QMetaType::QString)
        return std::nullopt;
    return qv::enumFromString<E>(data.toString());
}

bool isMarked(PaintCommand command, const RibbonState& state)
{
    if (command == PaintCommand::selectRectangle)
        return state.tool == PaintToolKind::rectSelect;
    if (command == PaintCommand::selectFreeform)
        return state.tool == PaintToolKind::freeSelect;
    return state.isOn(command).value_or(false);
}

bool isMarkable(PaintCommand command)
{
    return command == PaintCommand::selectRectangle || command == PaintCommand::selectFreeform || isToggle(command);
}

}  // namespace

// MARK: menus

std::unique_ptr<QMenu> RibbonView::commandMenu(const Entries& entries) const
{
    const RibbonState state = m_applied.value_or(RibbonState());
    auto menu = std::make_unique<QMenu>();
    menu->setObjectName(QStringLiteral("ribbon.commandMenu"));
    const QPointer<RibbonView> self(const_cast<RibbonView*>(this));
    for (const std::optional<PaintCommand>& entry : entries) {
        if (!entry) {
            menu->addSeparator();
            continue;
        }
        const PaintCommand command = *entry;
        QAction* action = menu->addAction(PaintGlyph::image(command, 16).icon(), L::string(titleKey(command)));
        action->setData(qv::rawString(command));
        action->setEnabled(qv::paint::isEnabled(command, state.command));
        if (isMarkable(command)) {
            action->setCheckable(true);
            action->setChecked(isMarked(command, state));
        }
        QObject::connect(action, &QAction::triggered, menu.get(), [self, action] {
            const std::optional<PaintCommand> chosen = named<PaintCommand>(action->data());
            if (!self || !chosen)
                return;
            Q_EMIT self->commandTriggered(*chosen);
            self->closePeekAfterAction();
        });
    }
    return menu;
}

std::unique_ptr<QMenu> RibbonView::choiceMenu(const QString& offKey, std::optional<ShapeTexture> selected,
                                              bool outline) const
{
    auto menu = std::make_unique<QMenu>();
    menu->setObjectName(outline ? QStringLiteral("ribbon.outline.menu") : QStringLiteral("ribbon.fill.menu"));
    const QPointer<RibbonView> self(const_cast<RibbonView*>(this));
    const auto report = [self, outline](QAction* action) {
        return [self, outline, action] {
            if (!self)
                return;
            const std::optional<ShapeTexture> texture = named<ShapeTexture>(action->data());
            if (outline)
                Q_EMIT self->outlineChanged(texture);
            else
                Q_EMIT self->fillChanged(texture);
            self->closePeekAfterAction();
        };
    };
    QAction* off = menu->addAction(L::string(offKey));
    off->setCheckable(true);
    off->setChecked(!selected);
    QObject::connect(off, &QAction::triggered, menu.get(), report(off));
    menu->addSeparator();
    for (ShapeTexture texture : qv::allCases<ShapeTexture>()) {
        QAction* action = menu->addAction(PaintGlyph::textureSample(texture).icon(), L::string(titleKey(texture)));
        action->setData(qv::rawString(texture));
        action->setCheckable(true);
        action->setChecked(selected && *selected == texture);
        QObject::connect(action, &QAction::triggered, menu.get(), report(action));
    }
    return menu;
}

std::unique_ptr<QMenu> RibbonView::outlineMenu() const
{
    std::optional<ShapeTexture> selected = ShapeTexture::solid;
    if (m_applied)
        selected = m_applied->outline ? std::optional(m_applied->outlineTexture) : std::nullopt;
    return choiceMenu(QStringLiteral("paint.ribbon.noOutline"), selected, true);
}

std::unique_ptr<QMenu> RibbonView::fillMenu() const
{
    std::optional<ShapeTexture> selected;
    if (m_applied && m_applied->fill)
        selected = m_applied->fillTexture;
    return choiceMenu(QStringLiteral("paint.ribbon.noFill"), selected, false);
}

std::unique_ptr<QMenu> RibbonView::sizeMenu() const
{
    const qint64 current = m_applied ? m_applied->thickness : 1;
    const PaintToolKind tool = m_applied ? m_applied->tool : PaintToolKind::pencil;
    auto menu = std::make_unique<QMenu>();
    menu->setObjectName(QStringLiteral("ribbon.size.menu"));
    const QPointer<RibbonView> self(const_cast<RibbonView*>(this));
    for (qint64 t : RibbonLayout::thicknesses(tool)) {
        QAction* action = menu->addAction(PaintGlyph::thicknessSample(int(t), 64).icon(), QString());
        action->setData(int(t));
        action->setToolTip(L::string(QStringLiteral("paint.ribbon.thickness")).arg(t));
        action->setCheckable(true);
        action->setChecked(t == current);
        QObject::connect(action, &QAction::triggered, menu.get(), [self, action] {
            if (!self || action->data().typeId() != QMetaType::Int)
                return;
            Q_EMIT self->thicknessSelected(action->data().toInt());
            self->closePeekAfterAction();
        });
    }
    if (tool != PaintToolKind::pencil) {
        menu->addSeparator();
        const RibbonLayout::IntRange range = RibbonLayout::thicknessRange(tool);
        auto* slider = new RibbonThicknessSlider(int(std::clamp(current, range.lower, range.upper)), int(range.lower),
                                                 int(range.upper));
        // Moving the slider reports every value and leaves a peek open.
        QObject::connect(slider, &RibbonThicknessSlider::changed, menu.get(), [self](int value) {
            if (self)
                Q_EMIT self->thicknessSelected(value);
        });
        auto* item = new QWidgetAction(menu.get());
        item->setDefaultWidget(slider);
        menu->addAction(item);
    }
    menu->addSeparator();
    QAction* heading = menu->addAction(L::string(QStringLiteral("paint.ribbon.tip")));
    heading->setEnabled(false);
    for (BrushTip tip : RibbonLayout::brushTips()) {
        QAction* action = menu->addAction(PaintGlyph::tipSample(tip).icon(), L::string(titleKey(tip)));
        action->setData(qv::rawString(tip));
        action->setCheckable(true);
        action->setChecked(m_applied && m_applied->tip == tip);
        QObject::connect(action, &QAction::triggered, menu.get(), [self, action] {
            const std::optional<BrushTip> chosen = named<BrushTip>(action->data());
            if (!self || !chosen)
                return;
            Q_EMIT self->tipSelected(*chosen);
            self->closePeekAfterAction();
        });
    }
    return menu;
}

std::unique_ptr<QMenu> RibbonView::brushesMenu() const
{
    std::optional<BrushKind> selected;
    if (m_applied
        && (m_applied->tool == PaintToolKind::brush || m_applied->tool == PaintToolKind::airbrush
            || m_applied->tool == PaintToolKind::texturedBrush))
        selected = m_applied->brush;
    auto menu = RibbonBrushMenu::make(selected);
    const QPointer<RibbonView> self(const_cast<RibbonView*>(this));
    QObject::connect(menu.get(), &QMenu::triggered, menu.get(), [self](QAction* action) {
        const std::optional<BrushKind> chosen = RibbonBrushMenu::kind(action);
        if (!self || !chosen)
            return;
        Q_EMIT self->brushSelected(*chosen);
        self->closePeekAfterAction();
    });
    return menu;
}

std::unique_ptr<QMenu> RibbonView::fileMenu() const
{
    const RibbonState state = m_applied.value_or(RibbonState());
    auto menu = commandMenu(RibbonLayout::fileMenu());
    menu->setObjectName(QStringLiteral("ribbon.fileMenu"));
    const auto first = [&menu](PaintCommand command) -> QAction* {
        for (QAction* action : menu->actions())
            if (action->data() == QVariant(qv::rawString(command)))
                return action;
        return nullptr;
    };
    // Items that open a submenu lose their own command: Qt's submenu actions trigger nothing.
    const auto toSubmenu = [&menu](QAction* action, std::unique_ptr<QMenu> submenu) {
        QMenu* owned = submenu.release();
        owned->setParent(menu.get(), owned->windowFlags());
        action->setMenu(owned);
        QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
    };
    if (QAction* saveAs = first(PaintCommand::saveAs)) {
        const QList<PaintCommand> formats = RibbonLayout::saveAsFormats();
        toSubmenu(saveAs, commandMenu(Entries(formats.cbegin(), formats.cend())));
        saveAs->setEnabled(qv::paint::isEnabled(PaintCommand::saveAs, state.command));
    }
    if (QAction* print = first(PaintCommand::print)) {
        print->setText(L::string(QStringLiteral("paint.ribbon.print")));
        const QList<PaintCommand>& printMenu = RibbonLayout::printMenu();
        toSubmenu(print, commandMenu(Entries(printMenu.cbegin(), printMenu.cend())));
    }
    if (QAction* recent = first(PaintCommand::openRecent)) {
        std::unique_ptr<QMenu> submenu = m_makeRecentFilesMenu ? m_makeRecentFilesMenu() : nullptr;
        toSubmenu(recent, submenu ? std::move(submenu) : std::make_unique<QMenu>());
    }
    return menu;
}

void RibbonView::popUpFileMenu()
{
    QMenu* menu = fileMenu().release();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(m_tabStrip->mapToGlobal(QPoint(0, m_tabStrip->height() + 2)));
    Q_EMIT fileMenuShown(menu);
}

void RibbonView::setRecentFilesMenuFactory(std::function<std::unique_ptr<QMenu>()> factory)
{
    m_makeRecentFilesMenu = std::move(factory);
}

void RibbonView::applyLanguage()
{
    retitleTabs();
    m_scrollLeft->applyLanguage();
    m_scrollRight->applyLanguage();
    setAccessibleName(L::string(QStringLiteral("paint.ribbon")));
    m_bodyScroll->setAccessibleName(accessibleName());
    if (!m_applied)
        return;
    rebuildBody(m_applied->activeTab, m_peek && m_peekLayout ? m_peekLayout : m_bodyLayout);
    pushAgain();
    // The collapse button's words follow the language too.
    setCollapsed(m_collapsed);
}

}  // namespace qv::paintapp
