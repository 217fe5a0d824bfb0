#include "PaintApp/RibbonView.h"

#include <algorithm>

#include <QBoxLayout>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

#include "PaintApp/PaintGlyph.h"
#include "PaintApp/RibbonColorsView.h"
#include "QuorvelleUI/RibbonFlatButton.h"
#include "PaintApp/RibbonGroupView.h"
#include "PaintApp/RibbonShapesGallery.h"
#include "PaintApp/RibbonSplitButton.h"
#include "PaintApp/RibbonStepper.h"
#include "PaintCore/PaintRules.h"
#include "PaintCore/RibbonLayout.h"
#include "QuorvelleCore/Foundation/EnumTable.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCoreUI/RerurToolTip.h"
#include "QuorvelleUI/SystemPalette.h"

namespace qv::paintapp {

using namespace qv::paint;
using qv::ui::SystemColor;
using qv::ui::SystemPalette;
using Entries = QList<std::optional<PaintCommand>>;

// MARK: building

void RibbonView::rebuildBody(RibbonTab tab, QHBoxLayout* target)
{
    while (QLayoutItem* item = target->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // A control may be reporting the click that led here: it goes once the event is over.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    m_commandButtons.clear();
    m_toggleButtons.clear();
    m_toolButtons.clear();
    m_menuButtons.clear();
    m_shapesGallery = nullptr;
    m_brushesButton = nullptr;
    m_colorsView = nullptr;
    m_gridSpacing = nullptr;
    m_gridSpacingField = nullptr;
    m_gridSpacingStepper = nullptr;
    m_builtTab = tab;

    const QList<RibbonGroup> groups = RibbonLayout::groups(tab);
    for (qsizetype i = 0; i < groups.size(); ++i) {
        target->addWidget(makeGroup(groups[i]), 0, Qt::AlignTop);
        if (i + 1 < groups.size()) {
            auto* separator = new QFrame;
            separator->setObjectName(QStringLiteral("ribbon.separator"));
            separator->setFixedSize(1, 74);
            separator->setAutoFillBackground(true);
            QPalette palette = separator->palette();
            palette.setColor(QPalette::Window, SystemPalette::color(SystemColor::separator));
            separator->setPalette(palette);
            target->addWidget(separator, 0, Qt::AlignTop);
        }
    }
    if (target == m_bodyLayout) {
        m_body->adjustSize();
        layoutChildren();
        m_bodyScroll->horizontalScrollBar()->setValue(0);
        m_bodyScroll->verticalScrollBar()->setValue(0);
    }
}

RibbonGroupView* RibbonView::makeGroup(const RibbonGroup& group)
{
    auto* box = new RibbonGroupView(L::string(group.titleKey));
    box->setObjectName(QStringLiteral("ribbon.group.") + group.titleKey.section(QLatin1Char('.'), -1));
    QList<QWidget*> pending;
    const auto flush = [&] {
        if (pending.isEmpty())
            return;
        box->addSmallButtons(pending);
        pending.clear();
    };
    const auto addLarge = [&](QWidget* control) {
        flush();
        box->content()->addWidget(control, 0, Qt::AlignTop);
    };
    using Kind = RibbonItem::Kind;
    for (const RibbonItem& item : group.items) {
        switch (item.kind) {
        case Kind::button:
            if (!item.command)
                break;
            if (isToggle(*item.command))
                pending.append(makeCheckbox(*item.command));
            else if (item.isLarge())
                addLarge(makeButton(*item.command, true, std::nullopt));
            else
                pending.append(makeButton(*item.command, false, std::nullopt));
            break;
        case Kind::splitButton:
            if (!item.command)
                break;
            if (item.isLarge())
                addLarge(makeButton(*item.command, true, item.menu));
            else
                pending.append(makeButton(*item.command, false, item.menu));
            break;
        case Kind::menuButton:
            pending.append(makeMenuButton(item.titleKey, item.menu));
            break;
        case Kind::toolPicker:
            addLarge(makeToolPicker(item.tools));
            break;
        case Kind::gallery:
            if (item.gallery == RibbonGallery::brushes)
                addLarge(makeBrushesButton());
            else if (item.gallery == RibbonGallery::shapes)
                addLarge(makeShapesGallery());
            break;
        case Kind::outlinePicker:
            pending.append(makeOutlineButton());
            break;
        case Kind::fillPicker:
            pending.append(makeFillButton());
            break;
        case Kind::sizePicker:
            addLarge(makeSizeButton());
            break;
        case Kind::colors:
            addLarge(makeColorsView());
            break;
        case Kind::gridSpacing:
            pending.append(makeGridSpacingControl());
            break;
        }
    }
    flush();
    return box;
}

RibbonSplitButton* RibbonView::makeButton(PaintCommand command, bool large, std::optional<Entries> menu)
{
    const QString title = command == PaintCommand::selectRectangle ? L::string(QStringLiteral("paint.command.select"))
                                                                   : L::string(titleKey(command));
    auto* button = new RibbonSplitButton(title, PaintGlyph::image(command, large ? 24 : 16),
                                         large ? RibbonSplitButton::Size::large : RibbonSplitButton::Size::small,
                                         menu.has_value(), false);
    button->setObjectName(QStringLiteral("ribbon.command.") + qv::rawString(command));
    button->setAccessibleName(title);
    connect(button, &RibbonSplitButton::primaryTriggered, this, [this, command] {
        closePeekAfterAction();
        Q_EMIT commandTriggered(command);
    });
    if (menu) {
        const QPointer<RibbonView> self(this);
        button->setMenuFactory(
            [self, entries = *menu] { return self ? self->commandMenu(entries) : std::make_unique<QMenu>(); });
    }
    m_commandButtons.insert(command, button);
    return button;
}

RibbonSplitButton* RibbonView::makeMenuButton(const QString& titleKey, const Entries& menu)
{
    PaintCommand first = PaintCommand::rotateRight;
    for (const std::optional<PaintCommand>& entry : menu)
        if (entry) {
            first = *entry;
            break;
        }
    const QString title = L::string(titleKey);
    auto* button =
        new RibbonSplitButton(title, PaintGlyph::image(first, 16), RibbonSplitButton::Size::small, true, true);
    button->setObjectName(QStringLiteral("ribbon.menu.") + titleKey.section(QLatin1Char('.'), -1));
    button->setAccessibleName(title);
    const QPointer<RibbonView> self(this);
    button->setMenuFactory([self, menu] { return self ? self->commandMenu(menu) : std::make_unique<QMenu>(); });
    m_menuButtons.append(button);
    return button;
}

QCheckBox* RibbonView::makeCheckbox(PaintCommand command)
{
    const QString title = L::string(titleKey(command));
    auto* box = new QCheckBox(title);
    box->setObjectName(QStringLiteral("ribbon.toggle.") + qv::rawString(command));
    box->setAccessibleName(title);
    box->setFont(RibbonSplitButton::titleFont());
    box->setFixedHeight(22);
    setRerurToolTip(box, title);
    connect(box, &QAbstractButton::clicked, this, [this, command] {
        Q_EMIT commandTriggered(command);
        // The box shows the pushed state until the owner pushes another.
        syncToggles();
        closePeekAfterAction();
    });
    m_toggleButtons.insert(command, box);
    return box;
}

QWidget* RibbonView::makeToolPicker(const QList<PaintToolKind>& tools)
{
    auto* picker = new QWidget;
    picker->setObjectName(QStringLiteral("ribbon.tools"));
    picker->setAccessibleName(L::string(QStringLiteral("paint.ribbon.group.tools")));
    auto* outer = new QVBoxLayout(picker);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(2);
    outer->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    for (qsizetype start = 0; start < tools.size(); start += RibbonLayout::toolColumns) {
        auto* row = new QHBoxLayout;
        row->setSpacing(2);
        row->setAlignment(Qt::AlignLeft);
        for (qsizetype i = start; i < std::min<qsizetype>(start + RibbonLayout::toolColumns, tools.size()); ++i) {
            const PaintToolKind tool = tools[i];
            auto* cell = new RibbonFlatButton(RibbonFlatButton::Kind::pushOnOff, picker);
            cell->setObjectName(QStringLiteral("ribbon.tool.") + qv::rawString(tool));
            const QString title = L::string(labelKey(tool));
            cell->setIcon(PaintGlyph::image(tool, 16).icon());
            cell->setIconSize(QSize(16, 16));
            cell->setAccessibleName(title);
            setRerurToolTip(cell, title);
            cell->setFixedSize(24, 22);
            connect(cell, &QAbstractButton::clicked, this, [this, tool] {
                Q_EMIT toolSelected(tool);
                syncSelection();
                closePeekAfterAction();
            });
            row->addWidget(cell);
            m_toolButtons.insert(tool, cell);
        }
        outer->addLayout(row);
    }
    picker->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return picker;
}

RibbonSplitButton* RibbonView::makeBrushesButton()
{
    const QString title = L::string(QStringLiteral("paint.ribbon.brushes"));
    auto* button = new RibbonSplitButton(title, PaintGlyph::image(PaintToolKind::brush, 24),
                                         RibbonSplitButton::Size::large, true, true);
    button->setObjectName(QStringLiteral("ribbon.brushes"));
    button->setAccessibleName(title);
    const QPointer<RibbonView> self(this);
    button->setMenuFactory([self] { return self ? self->brushesMenu() : std::make_unique<QMenu>(); });
    m_brushesButton = button;
    return button;
}

RibbonShapesGallery* RibbonView::makeShapesGallery()
{
    auto* gallery = new RibbonShapesGallery;
    connect(gallery, &RibbonShapesGallery::shapeSelected, this, [this](ShapeKind shape) {
        Q_EMIT shapeSelected(shape);
        syncSelection();
        closePeekAfterAction();
    });
    m_shapesGallery = gallery;
    return gallery;
}

RibbonSplitButton* RibbonView::makeOutlineButton()
{
    const QString title = L::string(QStringLiteral("paint.ribbon.outline"));
    auto* button = new RibbonSplitButton(title, PaintGlyph::image(ShapeKind::rectangle, 16),
                                         RibbonSplitButton::Size::small, true, true);
    button->setObjectName(QStringLiteral("ribbon.outline"));
    button->setAccessibleName(title);
    const QPointer<RibbonView> self(this);
    button->setMenuFactory([self] { return self ? self->outlineMenu() : std::make_unique<QMenu>(); });
    m_menuButtons.append(button);
    return button;
}

RibbonSplitButton* RibbonView::makeFillButton()
{
    const QString title = L::string(QStringLiteral("paint.ribbon.fill"));
    auto* button = new RibbonSplitButton(title, PaintGlyph::image(PaintToolKind::fill, 16),
                                         RibbonSplitButton::Size::small, true, true);
    button->setObjectName(QStringLiteral("ribbon.fill"));
    button->setAccessibleName(title);
    const QPointer<RibbonView> self(this);
    button->setMenuFactory([self] { return self ? self->fillMenu() : std::make_unique<QMenu>(); });
    m_menuButtons.append(button);
    return button;
}

RibbonSplitButton* RibbonView::makeSizeButton()
{
    const QString title = L::string(QStringLiteral("paint.ribbon.size"));
    auto* button =
        new RibbonSplitButton(title, PaintGlyph::thicknessSample(5, 40), RibbonSplitButton::Size::large, true, true);
    button->setObjectName(QStringLiteral("ribbon.size"));
    button->setAccessibleName(title);
    const QPointer<RibbonView> self(this);
    button->setMenuFactory([self] { return self ? self->sizeMenu() : std::make_unique<QMenu>(); });
    m_menuButtons.append(button);
    return button;
}

RibbonColorsView* RibbonView::makeColorsView()
{
    auto* colors = new RibbonColorsView;
    // A well choice leaves a peek open; a colour or a button closes it.
    connect(colors, &RibbonColorsView::wellSelected, this, &RibbonView::wellSelected);
    connect(colors, &RibbonColorsView::colorPicked, this, [this](RGBA color, ColorWell well) {
        Q_EMIT colorPicked(color, well);
        closePeekAfterAction();
    });
    connect(colors, &RibbonColorsView::editColorsRequested, this, [this] {
        closePeekAfterAction();
        Q_EMIT editColorsRequested();
    });
    connect(colors, &RibbonColorsView::pickScreenColorRequested, this, [this] {
        closePeekAfterAction();
        Q_EMIT commandTriggered(PaintCommand::pickScreenColor);
    });
    m_colorsView = colors;
    return colors;
}

QWidget* RibbonView::makeGridSpacingControl()
{
    auto* control = new QWidget;
    control->setObjectName(QStringLiteral("ribbon.gridSpacing"));
    control->setAccessibleName(L::string(QStringLiteral("paint.ribbon.gridSpacing")));
    control->setFixedHeight(22);
    QFont small = font();
    small.setPointSizeF(11);
    auto* row = new QHBoxLayout(control);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(3);
    auto* label = new QLabel(L::string(QStringLiteral("paint.ribbon.gridSpacing")));
    label->setObjectName(QStringLiteral("ribbon.gridSpacing.label"));
    label->setFont(small);
    auto* field = new QLineEdit;
    field->setObjectName(QStringLiteral("ribbon.gridSpacing.field"));
    field->setAccessibleName(label->text());
    field->setFont(small);
    field->setAlignment(Qt::AlignCenter);
    field->setPlaceholderText(L::string(QStringLiteral("paint.gridSpacing.auto")));
    // Wide enough for the placeholder and the largest step in this language's digits, with the frame and the
    // field's own margins: a fixed width cut "Auto" to "A…".
    const QFontMetrics fieldMetrics(small);
    const int frame = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, field);
    const int widest = std::max(fieldMetrics.horizontalAdvance(field->placeholderText()),
                                fieldMetrics.horizontalAdvance(QStringLiteral("0000")));
    field->setFixedWidth(std::max(40, widest + 2 * frame + 2 * 2 + 4));
    auto* unit = new QLabel(L::string(QStringLiteral("paint.gridSpacing.unit")));
    unit->setObjectName(QStringLiteral("ribbon.gridSpacing.unit"));
    unit->setFont(small);
    auto* stepper = new RibbonStepper;
    stepper->setObjectName(QStringLiteral("ribbon.gridSpacing.stepper"));
    stepper->setAccessibleName(label->text());
    const QString tip = L::string(QStringLiteral("paint.ribbon.gridSpacing.tip"));
    field->setToolTip(tip);
    stepper->setToolTip(tip);
    row->addWidget(label);
    row->addWidget(field);
    row->addWidget(unit);
    row->addWidget(stepper);
    connect(field, &QLineEdit::returnPressed, this, [this] { gridSpacingTyped(); });
    connect(field, &QLineEdit::editingFinished, this, [this] { syncGridSpacing(); });
    connect(stepper, &RibbonStepper::stepped, this, [this](int direction) { gridSpacingStepped(direction); });
    m_gridSpacing = control;
    m_gridSpacingField = field;
    m_gridSpacingStepper = stepper;
    syncGridSpacing();
    return control;
}

void RibbonView::syncGridSpacing()
{
    if (!m_applied || !m_gridSpacingField || m_gridSpacingField->hasFocus())
        return;
    const std::optional<int> step = m_applied->gridSpacing.fixedStep();
    m_gridSpacingField->setText(step ? QString::number(*step) : QString());
}

void RibbonView::gridSpacingTyped()
{
    if (!m_gridSpacingField)
        return;
    const QString text = m_gridSpacingField->text().trimmed();
    if (text.isEmpty()) {
        Q_EMIT gridSpacingChanged(GridSpacing::automatic());
    } else {
        static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
        bool ok = false;
        const qint64 n = whole.match(text).hasMatch() ? text.toLongLong(&ok) : 0;
        if (ok)
            Q_EMIT gridSpacingChanged(GridSpacing::step(n));
    }
    // Typing is over: the field shows the pushed spacing again.
    m_gridSpacingField->clearFocus();
    syncGridSpacing();
}

void RibbonView::gridSpacingStepped(int direction)
{
    if (direction == 0)
        return;
    std::optional<int> base = m_applied ? m_applied->gridSpacing.fixedStep() : std::nullopt;
    if (!base)
        base = m_autoGridStep ? m_autoGridStep() : 1;
    Q_EMIT gridSpacingChanged(GridSpacing::step(qint64(*base) + direction));
}

}  // namespace qv::paintapp
