#include "Snap/LayoutEditorView.h"

#include <algorithm>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QUuid>
#include <QVBoxLayout>

#include "QuorvelleCore/Foundation/Json.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Foundation/Overloaded.h"
#include "QuorvelleUI/PaneControls.h"
#include "Snap/LayoutEditorCanvas.h"

namespace qv::snap {

namespace Controls = ui::PaneControls;

namespace {

using L::text;

QSpinBox* stepper(const QString& identifier, qint64 most, QWidget* parent)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(identifier);
    box->setRange(1, int(most));
    box->setSingleStep(1);
    box->setKeyboardTracking(false);
    // The wheel over a box the user never clicked is no change of the grid.
    Controls::wheelOnlyWithFocus(*box);
    return box;
}

void showValue(QSpinBox& box, qint64 value)
{
    const QSignalBlocker block(&box);
    box.setValue(int(std::clamp<qint64>(value, box.minimum(), box.maximum())));
}

}  // namespace

LayoutEditorView::LayoutEditorView(const EditorState& initial, const QString& name, const std::optional<QString>& id,
                                   QWidget* parent)
    : QDialog(parent), m_state(initial), m_id(id)
{
    Controls::identify(*this, QStringLiteral("snap.editor"), text("snap.editor.title"));
    setWindowTitle(text("snap.editor.title"));
    setMinimumSize(420, 420);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);

    auto* title = new QLabel(text("snap.editor.title"), this);
    Controls::identify(*title, QStringLiteral("snap.editor.title"), text("snap.editor.title"));
    QFont headline = title->font();
    headline.setBold(true);
    title->setFont(headline);
    layout->addWidget(title);

    auto* controls = new QWidget(this);
    controls->setObjectName(QStringLiteral("snap.editor.controls"));
    auto* controlsLayout = new QHBoxLayout(controls);
    controlsLayout->setContentsMargins(0, 0, 0, 0);
    controlsLayout->setSpacing(16);
    m_columnsLabel = new QLabel(controls);
    m_columns = stepper(QStringLiteral("snap.editor.columns"), EditorState::maxColumns, controls);
    m_columnsLabel->setObjectName(QStringLiteral("snap.editor.columns.label"));
    m_columnsLabel->setBuddy(m_columns);
    m_rowsLabel = new QLabel(controls);
    m_rows = stepper(QStringLiteral("snap.editor.rows"), EditorState::maxRows, controls);
    m_rowsLabel->setObjectName(QStringLiteral("snap.editor.rows.label"));
    m_rowsLabel->setBuddy(m_rows);
    for (auto [label, box] : {std::pair{m_columnsLabel, m_columns}, std::pair{m_rowsLabel, m_rows}}) {
        auto* pair = new QHBoxLayout;
        pair->setSpacing(6);
        pair->addWidget(label);
        pair->addWidget(box);
        controlsLayout->addLayout(pair);
    }
    connect(m_columns, &QSpinBox::valueChanged, this,
            [this](int columns) { setGridSize(columns, m_state.grid().rows); });
    connect(m_rows, &QSpinBox::valueChanged, this, [this](int rows) { setGridSize(m_state.grid().columns, rows); });

    m_duplicate = new QComboBox(controls);
    Controls::identify(*m_duplicate, QStringLiteral("snap.editor.duplicate"), text("snap.editor.duplicate"));
    m_duplicate->addItem(text("snap.editor.duplicate"), QString());
    for (const Layout& builtIn : Layout::factoryCatalog())
        m_duplicate->addItem(L::string(builtIn.nameKey), builtIn.id);
    Controls::wheelOnlyWithFocus(*m_duplicate);
    connect(m_duplicate, &QComboBox::currentIndexChanged, this,
            [this](int index) { copyFrom(m_duplicate->itemData(index).toString()); });
    controlsLayout->addWidget(m_duplicate);
    controlsLayout->addStretch(1);
    layout->addWidget(controls);

    m_canvas = new LayoutEditorCanvas(this);
    connect(m_canvas, &LayoutEditorCanvas::paintRequested, this, &LayoutEditorView::paint);
    connect(m_canvas, &LayoutEditorCanvas::removeRequested, this, &LayoutEditorView::remove);
    layout->addWidget(m_canvas);

    layout->addWidget(Controls::note(QStringLiteral("snap.editor.hint"), text("snap.editor.hint"), this));

    m_name = new QLineEdit(name, this);
    Controls::identify(*m_name, QStringLiteral("snap.editor.name"), text("snap.editor.name"));
    m_name->setPlaceholderText(text("snap.editor.name"));
    layout->addWidget(m_name);

    m_message = Controls::errorLine(QStringLiteral("snap.editor.message"), QString(), this);
    layout->addWidget(m_message);
    layout->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = Controls::button(
        QStringLiteral("snap.editor.cancel"), text("snap.editor.cancel"), [this] { Q_EMIT cancelled(); }, this);
    m_cancel->setAutoDefault(false);
    m_save = Controls::button(
        QStringLiteral("snap.editor.save"), text("snap.editor.save"), [this] { save(); }, this);
    m_save->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    layout->addLayout(buttons);

    render();
}

QString LayoutEditorView::name() const
{
    return m_name->text();
}

std::optional<QString> LayoutEditorView::errorMessage() const
{
    if (m_nameMissing)
        return text("snap.editor.error.name");
    if (m_paintRejected)
        return text("snap.editor.error.overlap");
    if (!m_error)
        return std::nullopt;
    return std::visit(
        overloaded{
            [](const editor_error::UncoveredCells& e) { return text("snap.editor.error.uncovered").arg(e.count); },
            [](const editor_error::Empty&) { return text("snap.editor.error.empty"); },
            [](const editor_error::GridTooLarge&) { return text("snap.editor.error.gridTooLarge"); },
        },
        *m_error);
}

void LayoutEditorView::paint(const Cell& origin, const Cell& target)
{
    m_paintRejected = !m_state.paint(origin, target);
    m_error.reset();
    render();
}

void LayoutEditorView::remove(const Cell& cell)
{
    m_state.remove(cell);
    m_paintRejected = false;
    render();
}

void LayoutEditorView::setGridSize(qint64 columns, qint64 rows)
{
    m_state.setGrid(Grid{columns, rows});
    render();
}

void LayoutEditorView::copyFrom(const QString& layoutID)
{
    if (layoutID.isEmpty())
        return;
    const QList<Layout>& catalog = Layout::factoryCatalog();
    const auto found =
        std::find_if(catalog.begin(), catalog.end(), [&layoutID](const Layout& l) { return l.id == layoutID; });
    if (found == catalog.end())
        return;
    auto state = EditorState::from(*found);
    if (!state)
        return;
    m_state = std::move(*state);
    m_error.reset();
    render();
}

void LayoutEditorView::save()
{
    const QString trimmed = m_name->text().trimmed();
    m_paintRejected = false;
    m_error = m_state.validate();
    m_nameMissing = trimmed.isEmpty();
    render();
    if (m_error || m_nameMissing)
        return;
    const QString id = m_id.value_or(json::Codec<QUuid>::encode(QUuid::createUuid()).toString());
    if (auto layout = m_state.build(id, trimmed))
        Q_EMIT saved(*layout);
}

void LayoutEditorView::reject()
{
    Q_EMIT cancelled();
}

void LayoutEditorView::render()
{
    const Grid& grid = m_state.grid();
    showValue(*m_columns, grid.columns);
    showValue(*m_rows, grid.rows);
    const QString columns = text("snap.editor.columns").arg(grid.columns);
    const QString rows = text("snap.editor.rows").arg(grid.rows);
    m_columnsLabel->setText(columns);
    m_columns->setAccessibleName(columns);
    m_rowsLabel->setText(rows);
    m_rows->setAccessibleName(rows);
    m_canvas->setState(m_state);
    const std::optional<QString> message = errorMessage();
    m_message->setText(message.value_or(QString()));
    m_message->setAccessibleName(message.value_or(QString()));
    m_message->setVisible(message.has_value());
}

}  // namespace qv::snap

#include "moc_LayoutEditorView.cpp"
