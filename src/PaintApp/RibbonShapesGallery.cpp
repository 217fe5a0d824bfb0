#include "PaintApp/RibbonShapesGallery.h"

#include <QAction>
#include <QBoxLayout>
#include <QMenu>

#include "PaintApp/PaintGlyph.h"
#include "QuorvelleUI/RibbonFlatButton.h"
#include "PaintCore/RibbonLayout.h"
#include "QuorvelleCore/Foundation/EnumTable.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCoreUI/RerurToolTip.h"

namespace qv::paintapp {

using namespace qv::paint;

namespace {

QString raw(BrushKind kind)
{
    const std::string_view name = qv::rawValue(kind);
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

}  // namespace

RibbonShapeGrid::RibbonShapeGrid(QList<ShapeKind> shapes, int columns, QWidget* parent)
    : QWidget(parent), m_shapes(std::move(shapes))
{
    columns = std::max(columns, 1);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(2);
    outer->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    for (qsizetype start = 0; start < m_shapes.size(); start += columns) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(2);
        row->setAlignment(Qt::AlignLeft);
        QList<RibbonFlatButton*> rowButtons;
        for (qsizetype i = start; i < std::min<qsizetype>(start + columns, m_shapes.size()); ++i) {
            const ShapeKind shape = m_shapes[i];
            auto* button = new RibbonFlatButton(RibbonFlatButton::Kind::pushOnOff, this);
            const std::string_view name = qv::rawValue(shape);
            button->setObjectName(QStringLiteral("ribbon.shape.") + QString::fromLatin1(name.data(), name.size()));
            button->setIcon(PaintGlyph::image(shape, 16).icon());
            button->setIconSize(QSize(16, 16));
            const QString title = L::string(titleKey(shape));
            button->setAccessibleName(title);
            setRerurToolTip(button, title);
            button->setFixedSize(24, 22);
            // The first occurrence answers for a shape listed twice.
            const int index = int(m_shapes.indexOf(shape));
            connect(button, &QAbstractButton::clicked, this, [this, index] { cellClicked(index); });
            if (!m_buttons.contains(shape))
                m_buttons.insert(shape, button);
            row->addWidget(button);
            rowButtons.append(button);
        }
        outer->addLayout(row);
        m_rows.append(rowButtons);
    }
    outer->setSizeConstraint(QLayout::SetFixedSize);
}

void RibbonShapeGrid::select(std::optional<ShapeKind> shape)
{
    m_selected = shape;
    for (auto it = m_buttons.cbegin(); it != m_buttons.cend(); ++it)
        it.value()->setOn(shape && *shape == it.key());
}

void RibbonShapeGrid::setGridEnabled(bool enabled)
{
    m_enabled = enabled;
    for (const QList<RibbonFlatButton*>& row : std::as_const(m_rows))
        for (RibbonFlatButton* button : row)
            button->setEnabled(enabled);
}

void RibbonShapeGrid::cellClicked(int index)
{
    if (index >= 0 && index < m_shapes.size())
        Q_EMIT shapeSelected(m_shapes[index]);
    // The click toggled the button; the owner's selection decides what shows.
    select(m_selected);
}

RibbonShapesGallery::RibbonShapesGallery(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ribbon.shapes"));
    setAccessibleName(L::string(QStringLiteral("paint.ribbon.group.shapes")));
    m_grid = new RibbonShapeGrid(RibbonLayout::galleryShapes(), RibbonLayout::galleryColumns(), this);
    m_grid->setObjectName(QStringLiteral("ribbon.shapes.grid"));
    m_grid->setAccessibleName(accessibleName());
    connect(m_grid, &RibbonShapeGrid::shapeSelected, this, &RibbonShapesGallery::shapeSelected);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_grid);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void RibbonShapesGallery::setSelected(std::optional<ShapeKind> shape)
{
    m_selected = shape;
    m_grid->select(shape);
}

void RibbonShapesGallery::setGalleryEnabled(bool enabled)
{
    m_enabled = enabled;
    m_grid->setGridEnabled(enabled);
}

std::unique_ptr<QMenu> RibbonBrushMenu::make(std::optional<BrushKind> selected)
{
    auto menu = std::make_unique<QMenu>();
    menu->setObjectName(QStringLiteral("ribbon.brushes.menu"));
    for (BrushKind kind : RibbonLayout::galleryBrushes()) {
        QAction* action = menu->addAction(PaintGlyph::brushSample(kind, 64).icon(), L::string(titleKey(kind)));
        action->setData(raw(kind));
        action->setCheckable(true);
        action->setChecked(selected && *selected == kind);
    }
    return menu;
}

std::optional<BrushKind> RibbonBrushMenu::kind(const QAction* action)
{
    if (!action)
        return std::nullopt;
    if (action->data().typeId() != QMetaType::QString)
        return std::nullopt;
    return qv::enumFromString<BrushKind>(action->data().toString());
}

}  // namespace qv::paintapp

#include "moc_RibbonShapesGallery.cpp"
