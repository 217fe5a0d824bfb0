#include "PaintApp/RibbonColorsView.h"

#include <algorithm>
#include <cmath>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QBoxLayout>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include "PaintApp/PaintGlyph.h"
#include "PaintApp/RibbonSplitButton.h"
#include "PaintCore/PaintCommand.h"
#include "PaintCore/RibbonLayout.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCoreUI/AccessibleButtonElement.h"
#include "QuorvelleCoreUI/RerurToolTip.h"
#include "QuorvelleUI/RibbonFlatButton.h"
#include "QuorvelleUI/SystemPalette.h"

namespace qv::paintapp {

using namespace qv::paint;
using qv::ui::SystemColor;
using qv::ui::SystemPalette;

namespace {

constexpr qreal kDisabledAlpha = 0.4;

QColor toColor(RGBA c)
{
    return QColor(c.r, c.g, c.b, c.a);
}

QFont smallFont()
{
    return RibbonSplitButton::titleFont();
}

/// The ring that shows where the keyboard is, around `r`.
void drawFocusRing(QPainter& painter, const QRectF& r, qreal radius)
{
    painter.save();
    painter.setOpacity(1.0);
    painter.setPen(QPen(SystemPalette::color(SystemColor::controlAccent), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(r, radius, radius);
    painter.restore();
}

bool isActivationKey(int key)
{
    return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
}

class ColorWellAccessible final : public QAccessibleWidget {
public:
    explicit ColorWellAccessible(ColorWellButton* well) : QAccessibleWidget(well, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name:
            return well()->title();
        // Qt's bridge passes a button's value text on to no one: screen readers hear the colour as the description.
        case QAccessible::Value:
        case QAccessible::Description:
            return describeColor(well()->color());
        default:
            return QAccessibleWidget::text(t);
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.selectable = true;
        s.selected = well()->isActive();
        s.disabled = !well()->isWellEnabled();
        return s;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override
    {
        if (action == pressAction())
            well()->press();
    }

private:
    ColorWellButton* well() const { return static_cast<ColorWellButton*>(widget()); }
};

class PaletteAccessible final : public QAccessibleWidget {
public:
    explicit PaletteAccessible(PaletteGridView* grid) : QAccessibleWidget(grid, QAccessible::Grouping) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return L::string(QStringLiteral("paint.ribbon.palette"));
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return int(grid()->accessibilityChildren().size()); }
    QAccessibleInterface* child(int index) const override
    {
        const QList<QAccessibleInterface*> children = grid()->accessibilityChildren();
        return index >= 0 && index < children.size() ? children[index] : nullptr;
    }
    // The swatch the keyboard stands on reads focused, not the grid around it: a screen reader speaks one of them.
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.focused = false;
        return s;
    }
    QAccessibleInterface* focusChild() const override
    {
        return grid()->hasFocus() ? child(grid()->currentIndex()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return int(grid()->accessibilityChildren().indexOf(const_cast<QAccessibleInterface*>(child)));
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        for (QAccessibleInterface* child : grid()->accessibilityChildren())
            if (child->rect().contains(x, y))
                return child;
        return nullptr;
    }

private:
    PaletteGridView* grid() const { return static_cast<PaletteGridView*>(widget()); }
};

QAccessibleInterface* colorsFactory(const QString&, QObject* object)
{
    if (auto* well = qobject_cast<ColorWellButton*>(object))
        return new ColorWellAccessible(well);
    if (auto* grid = qobject_cast<PaletteGridView*>(object))
        return new PaletteAccessible(grid);
    return nullptr;
}

void installAccessibilityFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(colorsFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

void notifyAccessibility(QWidget* widget, QAccessible::Event event)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent e(widget, event);
    QAccessible::updateAccessibility(&e);
}

}  // namespace

QString describeColor(RGBA color)
{
    return L::string(QStringLiteral("paint.ribbon.colorValue")).arg(color.r).arg(color.g).arg(color.b);
}

// MARK: colour well

ColorWellButton::ColorWellButton(const QString& title, QWidget* parent) : QWidget(parent), m_title(title)
{
    installAccessibilityFactory();
    // As wide as the title needs, never narrower than the swatch's cell: a longer title would be cut at both ends.
    const int titleWidth = int(std::ceil(QFontMetricsF(smallFont()).horizontalAdvance(m_title)));
    setFixedSize(std::max(34, titleWidth + 4), 46);
    // The keyboard reaches it as it reaches the ribbon's buttons; a click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(title);
    setRerurToolTip(this, title);
}

void ColorWellButton::set(RGBA color, bool active)
{
    if (color == m_color && active == m_active)
        return;
    m_color = color;
    m_active = active;
    update();
    notifyAccessibility(this, QAccessible::ValueChanged);
    notifyAccessibility(this, QAccessible::StateChanged);
}

void ColorWellButton::setWellEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    update();
    notifyAccessibility(this, QAccessible::StateChanged);
}

bool ColorWellButton::press()
{
    if (!m_enabled)
        return false;
    Q_EMIT clicked();
    return true;
}

void ColorWellButton::mousePressEvent(QMouseEvent* event)
{
    // No release tracking: the press itself chooses the well.
    if (event->button() == Qt::LeftButton)
        press();
    event->accept();
}

void ColorWellButton::keyPressEvent(QKeyEvent* event)
{
    if (!isActivationKey(event->key()) || event->modifiers() & ~(Qt::KeypadModifier)) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (event->key() == Qt::Key_Space)
        press();
    else if (m_enabled)
        Q_EMIT chooserRequested();
    event->accept();
}

void ColorWellButton::focusInEvent(QFocusEvent* event)
{
    update();
    QWidget::focusInEvent(event);
}

void ColorWellButton::focusOutEvent(QFocusEvent* event)
{
    update();
    QWidget::focusOutEvent(event);
}

void ColorWellButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_enabled ? 1.0 : kDisabledAlpha);
    if (m_active) {
        QColor tint = SystemPalette::color(SystemColor::controlAccent);
        tint.setAlphaF(0.22f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
    }
    const QRectF square(std::floor((width() - 24) / 2.0), 4, 24, 24);
    painter.fillRect(square, toColor(m_color));
    painter.setPen(QPen(SystemPalette::color(SystemColor::separator), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(square.adjusted(0.5, 0.5, -0.5, -0.5));
    painter.setFont(smallFont());
    painter.setPen(SystemPalette::color(SystemColor::label));
    const qreal titleWidth = painter.fontMetrics().horizontalAdvance(m_title);
    painter.drawText(QPointF((width() - titleWidth) / 2, 31 + painter.fontMetrics().ascent()), m_title);
    if (hasFocus())
        drawFocusRing(painter, QRectF(rect()).adjusted(1, 1, -1, -1), 4);
}

// MARK: palette

PaletteGridView::PaletteGridView(QWidget* parent) : QWidget(parent)
{
    installAccessibilityFactory();
    setFixedSize(10 * pitch - 2, 3 * pitch - 2);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(L::string(QStringLiteral("paint.ribbon.palette")));
}

PaletteGridView::~PaletteGridView()
{
    dropAccessibilityCache();
}

QRectF PaletteGridView::swatchRect(int index)
{
    const int paletteCount = int(RibbonLayout::paletteColors().size());
    if (index < paletteCount)
        return QRectF((index % 10) * pitch, (index / 10) * pitch, swatch, swatch);
    const int slot = index - paletteCount;
    return QRectF((slot % 10) * pitch, 2 * pitch, swatch, swatch);
}

void PaletteGridView::setCustom(const QList<RGBA>& custom)
{
    if (custom == m_custom)
        return;
    m_custom = custom;
    m_current = std::min(m_current, swatchCount() - 1);
    update();
    dropAccessibilityCache();
}

void PaletteGridView::setPaletteEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    update();
    if (m_swatches)
        for (QAccessibleInterface* element : std::as_const(*m_swatches)) {
            QAccessibleStateChangeEvent event(element, [] {
                QAccessible::State s;
                s.disabled = true;
                return s;
            }());
            if (QAccessible::isActive())
                QAccessible::updateAccessibility(&event);
        }
}

std::optional<RGBA> PaletteGridView::colorAt(QPointF position) const
{
    // Half-open: a point on a swatch's right or bottom edge is outside it.
    const auto inside = [&position](const QRectF& r) {
        return position.x() >= r.left() && position.x() < r.left() + r.width() && position.y() >= r.top()
               && position.y() < r.top() + r.height();
    };
    const QList<RGBA>& palette = RibbonLayout::paletteColors();
    for (int i = 0; i < palette.size(); ++i)
        if (inside(swatchRect(i)))
            return palette[i];
    for (int j = 0; j < std::min<qsizetype>(m_custom.size(), customSlots); ++j)
        if (inside(swatchRect(int(palette.size()) + j)))
            return m_custom[j];
    return std::nullopt;
}

void PaletteGridView::pick(QPointF position, bool secondary)
{
    if (!m_enabled)
        return;
    if (const std::optional<RGBA> color = colorAt(position))
        Q_EMIT picked(*color, secondary);
}

int PaletteGridView::swatchCount() const
{
    return int(RibbonLayout::paletteColors().size() + std::min<qsizetype>(m_custom.size(), customSlots));
}

int PaletteGridView::step(int index, Qt::Key key, int swatchCount)
{
    const int paletteCount = int(RibbonLayout::paletteColors().size());
    // Rows of ten: the palette's two, then the custom row.
    const auto rowOf = [paletteCount](int i) {
        return i < paletteCount ? i / 10 : paletteCount / 10 + (i - paletteCount) / 10;
    };
    const auto at = [&](int row, int column) -> std::optional<int> {
        const int i =
            row < paletteCount / 10 ? row * 10 + column : paletteCount + (row - paletteCount / 10) * 10 + column;
        if (column < 0 || column >= 10 || row < 0 || i >= swatchCount)
            return std::nullopt;
        return i;
    };
    const int row = rowOf(index);
    const int column = index < paletteCount ? index % 10 : (index - paletteCount) % 10;
    std::optional<int> next;
    switch (key) {
    case Qt::Key_Left:
        next = at(row, column - 1);
        break;
    case Qt::Key_Right:
        next = at(row, column + 1);
        break;
    case Qt::Key_Up:
        next = at(row - 1, column);
        break;
    case Qt::Key_Down:
        next = at(row + 1, column);
        break;
    default:
        break;
    }
    return next.value_or(index);
}

void PaletteGridView::keyPressEvent(QKeyEvent* event)
{
    const auto key = Qt::Key(event->key());
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (isActivationKey(key) && (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier)) {
        if (m_enabled && m_current < swatchCount())
            Q_EMIT picked(m_current < RibbonLayout::paletteColors().size()
                              ? RibbonLayout::paletteColors()[m_current]
                              : m_custom[m_current - RibbonLayout::paletteColors().size()],
                          modifiers == Qt::ShiftModifier);
        event->accept();
        return;
    }
    if (modifiers == Qt::NoModifier
        && (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down)) {
        const int next = step(m_current, key, swatchCount());
        if (next != m_current) {
            m_current = next;
            update();
            announceCurrent();
        }
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PaletteGridView::focusInEvent(QFocusEvent* event)
{
    update();
    QWidget::focusInEvent(event);
    // After the grid's own focus notice, which Qt sends once this returns: the swatch is what has the keyboard.
    QMetaObject::invokeMethod(
        this, [this] { announceCurrent(); }, Qt::QueuedConnection);
}

void PaletteGridView::focusOutEvent(QFocusEvent* event)
{
    update();
    QWidget::focusOutEvent(event);
}

void PaletteGridView::announceCurrent()
{
    if (!QAccessible::isActive() || !hasFocus())
        return;
    const QList<QAccessibleInterface*> swatches = accessibilityChildren();
    if (m_current < 0 || m_current >= swatches.size())
        return;
    QAccessibleEvent event(swatches[m_current], QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

void PaletteGridView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)
        pick(event->position(), event->button() == Qt::RightButton);
    event->accept();
}

void PaletteGridView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setOpacity(m_enabled ? 1.0 : kDisabledAlpha);
    const QPen outline(SystemPalette::color(SystemColor::separator), 1);
    const QList<RGBA>& palette = RibbonLayout::paletteColors();
    for (int i = 0; i < palette.size(); ++i) {
        const QRectF r = swatchRect(i);
        painter.fillRect(r, toColor(palette[i]));
        painter.setPen(outline);
        painter.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    for (int j = 0; j < customSlots; ++j) {
        const QRectF r = swatchRect(int(palette.size()) + j);
        if (j < m_custom.size())
            painter.fillRect(r, toColor(m_custom[j]));
        painter.setPen(outline);
        painter.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    if (hasFocus())
        drawFocusRing(painter, swatchRect(m_current), 2);
}

QList<QAccessibleInterface*> PaletteGridView::accessibilityChildren()
{
    if (m_swatches)
        return *m_swatches;
    const QList<RGBA>& palette = RibbonLayout::paletteColors();
    QList<RGBA> colors = palette;
    colors.append(m_custom.mid(0, customSlots));
    QList<QAccessibleInterface*> elements;
    const QPointer<PaletteGridView> self(this);
    for (int index = 0; index < colors.size(); ++index) {
        const RGBA color = colors[index];
        auto* element = new AccessibleButtonElement(
            this,
            {L::string(QStringLiteral("paint.ribbon.swatch")).arg(index + 1), describeColor(color),
             describeColor(color)},
            [self] { return self && self->m_enabled; },
            [self, color] {
                if (self && self->m_enabled)
                    Q_EMIT self->picked(color, false);
            },
            [self, index] {
                if (!self || !self->window()->windowHandle())
                    return QRect();
                const QRectF r = swatchRect(index);
                return QRect(self->mapToGlobal(r.topLeft().toPoint()), r.size().toSize());
            });
        element->setStates([self, index] {
            QAccessible::State s;
            s.focusable = true;
            s.focused = self && self->hasFocus() && self->m_current == index;
            return s;
        });
        QAccessible::registerAccessibleInterface(element);
        elements.append(element);
    }
    m_swatches = elements;
    return elements;
}

void PaletteGridView::dropAccessibilityCache()
{
    if (!m_swatches)
        return;
    const QList<QAccessibleInterface*> elements = *m_swatches;
    m_swatches.reset();
    for (QAccessibleInterface* element : elements)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(element));
}

// MARK: the group

RibbonColorsView::RibbonColorsView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ribbon.colors"));
    setAccessibleName(L::string(QStringLiteral("paint.ribbon.group.colors")));

    m_grid = new PaletteGridView(this);
    m_grid->setObjectName(QStringLiteral("ribbon.colors.palette"));

    m_screenPickButton = new RibbonFlatButton(RibbonFlatButton::Kind::momentary, this);
    m_screenPickButton->setObjectName(QStringLiteral("ribbon.colors.pickScreenColor"));
    m_screenPickButton->setIcon(PaintGlyph::image(PaintCommand::pickScreenColor, 16).icon());
    m_screenPickButton->setIconSize(QSize(16, 16));
    const QString pickTitle = L::string(titleKey(PaintCommand::pickScreenColor));
    m_screenPickButton->setAccessibleName(pickTitle);
    setRerurToolTip(m_screenPickButton, pickTitle);
    m_screenPickButton->setFixedSize(24, 22);

    m_well1 = new ColorWellButton(L::string(titleKey(ColorWell::primary)), this);
    m_well1->setObjectName(QStringLiteral("ribbon.colors.well1"));
    m_well2 = new ColorWellButton(L::string(titleKey(ColorWell::secondary)), this);
    m_well2->setObjectName(QStringLiteral("ribbon.colors.well2"));

    m_editButton = new RibbonSplitButton(L::string(QStringLiteral("paint.ribbon.editColors")),
                                         PaintGlyph::image(PaintCommand::editColors, 24),
                                         RibbonSplitButton::Size::large, false, false, this);
    m_editButton->setObjectName(QStringLiteral("ribbon.colors.editColors"));

    // Connections made with this view as context end with it, so a late report from a control does nothing.
    connect(m_well1, &ColorWellButton::clicked, this, [this] { Q_EMIT wellSelected(ColorWell::primary); });
    connect(m_well2, &ColorWellButton::clicked, this, [this] { Q_EMIT wellSelected(ColorWell::secondary); });
    // The chooser edits the active well's colour: the well asked for becomes the active one first.
    for (const auto& [button, which] :
         {std::pair{m_well1, ColorWell::primary}, std::pair{m_well2, ColorWell::secondary}})
        connect(button, &ColorWellButton::chooserRequested, this, [this, which] {
            Q_EMIT wellSelected(which);
            Q_EMIT editColorsRequested();
        });
    connect(m_grid, &PaletteGridView::picked, this, [this](RGBA color, bool secondary) {
        Q_EMIT colorPicked(color, secondary ? ColorWell::secondary : m_activeWell);
    });
    connect(m_editButton, &RibbonSplitButton::primaryTriggered, this, [this] { Q_EMIT editColorsRequested(); });
    connect(m_screenPickButton, &QAbstractButton::clicked, this, [this] { Q_EMIT pickScreenColorRequested(); });

    auto* wells = new QHBoxLayout;
    wells->setSpacing(6);
    wells->setContentsMargins(0, 0, 0, 0);
    wells->addWidget(m_well1, 0, Qt::AlignTop);
    wells->addWidget(m_well2, 0, Qt::AlignTop);
    auto* left = new QVBoxLayout;
    left->setSpacing(2);
    left->setContentsMargins(0, 0, 0, 0);
    left->addLayout(wells);
    left->addWidget(m_screenPickButton, 0, Qt::AlignLeft);
    left->addStretch();
    auto* row = new QHBoxLayout(this);
    row->setSpacing(6);
    row->setContentsMargins(0, 0, 0, 0);
    row->addLayout(left);
    row->addWidget(m_grid, 0, Qt::AlignTop);
    row->addWidget(m_editButton, 0, Qt::AlignTop);
    row->setSizeConstraint(QLayout::SetFixedSize);

    // Tab goes as the eye reads the group: the wells, the screen picker under them, the palette, Edit colors.
    setTabOrder(m_well1, m_well2);
    setTabOrder(m_well2, m_screenPickButton);
    setTabOrder(m_screenPickButton, m_grid);
    setTabOrder(m_grid, m_editButton->mainButton());
}

ColorWellButton* RibbonColorsView::well(ColorWell well) const
{
    return well == ColorWell::primary ? m_well1 : m_well2;
}

void RibbonColorsView::setGroupEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    m_well1->setWellEnabled(enabled);
    m_well2->setWellEnabled(enabled);
    m_grid->setPaletteEnabled(enabled);
    m_editButton->mainButton()->setEnabled(enabled);
    m_editButton->arrowButton()->setEnabled(enabled);
    m_screenPickButton->setEnabled(enabled);
}

}  // namespace qv::paintapp

#include "moc_RibbonColorsView.cpp"
