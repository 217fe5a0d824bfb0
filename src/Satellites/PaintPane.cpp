#include "Satellites/PaintPane.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "PaintCore/PaintSettings.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCoreUI/ModuleEnableSection.h"
#include "QuorvelleUI/PaneControls.h"
#include "Satellites/PaintModule.h"
#include "Satellites/SatellitePaneControls.h"
#include "Satellites/SatellitePaneModels.h"

namespace qv::satellites {

namespace PC = ui::PaneControls;
namespace SPC = SatellitePaneControls;
using paint::PaintSettings;
using SPC::text;

namespace {

constexpr int automaticGridStep = 10;

QLabel* note(const QString& key, QWidget* parent)
{
    return PC::note(key, L::string(key), parent);
}

/// A note that names a range, its bounds in the locale's digits.
QLabel* rangeNote(const QString& key, qint64 lower, qint64 upper, QWidget* parent)
{
    const QLocale locale = L::locale();
    const QString text = L::string(key).arg(locale.toString(lower), locale.toString(upper));
    return PC::note(key, text, parent);
}

/// Controls side by side, centred, 4 pixels apart.
QWidget* labelledRow(const QString& identifier, const QString& name, const QList<QWidget*>& controls, QWidget* parent)
{
    auto* row = new QWidget(parent);
    PC::identify(*row, identifier, name);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    for (QWidget* control : controls) {
        control->setParent(row);
        line->addWidget(control, 0, Qt::AlignVCenter);
    }
    line->addStretch(1);
    return row;
}

}  // namespace

PaintPane::PaintPane(PaintPaneModel& model, ModulePaneContext context, QList<paint::ImageFormat> formats,
                     QWidget* parent)
    : WholeContentPane(parent), m_model(&model), m_context(std::move(context)), m_formats(std::move(formats))
{
    PC::identify(*this, QStringLiteral("paint.pane"), text("module.paint.name"));
    connect(&model, &PaintPaneModel::settingsChanged, this, &PaintPane::redraw);
    // The preferences window scrolls the whole page; a second scroll bar inside it would only move this pane.
    if (auto* scroll = findChild<QScrollArea*>(QStringLiteral("pane.scroll"))) {
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    redraw();
}

PaintPane::~PaintPane() = default;

QList<paint::ImageFormat> PaintPane::writableFormats()
{
    return PaintPaneModel::writableFormats();
}

void PaintPane::setFormats(QList<paint::ImageFormat> formats)
{
    if (formats == m_formats)
        return;
    m_formats = std::move(formats);
    redraw();
}

void PaintPane::redraw()
{
    ++m_builds;
    m_redrawing = true;
    rebuild();
    updateGeometry();
    m_redrawing = false;
}

QWidget* PaintPane::buildContent()
{
    auto* content = new QWidget;
    PC::identify(*content, QStringLiteral("paint.pane.content"), text("module.paint.name"));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    layout->addWidget(new ModuleEnableSection(m_context.enableControls, content));
    // Once the model is gone the pane goes on showing what it last showed.
    if (m_model)
        m_shown = m_model->settings();
    newDocumentSection(*layout, content);
    editorSection(*layout, content);
    shapesSection(*layout, content);
    antialiasingSection(*layout, content);
    viewSection(*layout, content);
    defaultAppSection(*layout, content);
    layout->addStretch(1);
    return content;
}

void PaintPane::write(const Change& change)
{
    // A field left because the pane is being rebuilt is no commit of the user's.
    if (m_redrawing)
        return;
    const int before = m_builds;
    if (m_model)
        m_model->update(change);
    // Nothing assigned (the module is gone, or it stored the same record): the control shows the stored value.
    if (m_builds == before)
        redraw();
}

void PaintPane::addToggle(QFormLayout& form, const QString& key, bool on, std::function<void(PaintSettings&, bool)> set,
                          QWidget* section, const QString& noteKey)
{
    QCheckBox* toggle = PC::toggle(
        key, L::string(key), on,
        [this, set = std::move(set)](bool checked) { write([&](PaintSettings& s) { set(s, checked); }); }, section);
    if (noteKey.isEmpty())
        form.addRow(toggle);
    else
        form.addRow(SPC::withNote(toggle, note(noteKey, section), section));
}

void PaintPane::newDocumentSection(QVBoxLayout& layout, QWidget* content)
{
    const PaintSettings& s = m_shown;
    QGroupBox* section =
        PC::section(QStringLiteral("paint.pane.section.newDocument"), text("paint.pane.section.newDocument"), content);
    QFormLayout* form = PC::formOf(*section);
    const QString width = text("paint.pane.newWidth");
    form->addRow(width, SPC::integerField(
                            QStringLiteral("paint.pane.newWidth"), width, s.newWidth, 80,
                            [this](qint64 n) { write([n](PaintSettings& s) { s.newWidth = n; }); }, section));
    const QString height = text("paint.pane.newHeight");
    form->addRow(height, SPC::integerField(
                             QStringLiteral("paint.pane.newHeight"), height, s.newHeight, 80,
                             [this](qint64 n) { write([n](PaintSettings& s) { s.newHeight = n; }); }, section));
    form->addRow(rangeNote(QStringLiteral("paint.pane.newSize.note"), PaintSettings::dimensionMin,
                           PaintSettings::dimensionMax, section));

    QStringList titles;
    int current = -1;
    for (const paint::ImageFormat format : m_formats) {
        if (format == s.defaultFormat)
            current = int(titles.size());
        titles << L::string(QStringLiteral("paint.format.") + rawString(format));
    }
    const QString formatLabel = text("paint.pane.defaultFormat");
    form->addRow(formatLabel, PC::picker(
                                  QStringLiteral("paint.pane.defaultFormat"), formatLabel, titles, current,
                                  [this](int index) {
                                      if (index >= m_formats.size())
                                          return;
                                      const paint::ImageFormat format = m_formats.at(index);
                                      write([format](PaintSettings& s) { s.defaultFormat = format; });
                                  },
                                  section));
    form->addRow(note(QStringLiteral("paint.pane.defaultFormat.note"), section));
    layout.addWidget(section);
}

void PaintPane::editorSection(QVBoxLayout& layout, QWidget* content)
{
    const PaintSettings& s = m_shown;
    QGroupBox* section =
        PC::section(QStringLiteral("paint.pane.section.editor"), text("paint.pane.section.editor"), content);
    QFormLayout* form = PC::formOf(*section);
    const QString undo = text("paint.pane.undoLevels");
    const auto setUndo = [this](qint64 n) { write([n](PaintSettings& s) { s.undoLevels = n; }); };
    form->addRow(
        undo, labelledRow(
                  QStringLiteral("paint.pane.undoLevels.row"), undo,
                  {SPC::integerField(QStringLiteral("paint.pane.undoLevels"), undo, s.undoLevels, 60, setUndo, section),
                   SPC::stepper(QStringLiteral("paint.pane.undoLevels.stepper"), undo, s.undoLevels,
                                PaintSettings::undoLevelsMin, PaintSettings::undoLevelsMax, setUndo, section)},
                  section));
    form->addRow(rangeNote(QStringLiteral("paint.pane.undoLevels.note"), PaintSettings::undoLevelsMin,
                           PaintSettings::undoLevelsMax, section));
    addToggle(
        *form, QStringLiteral("paint.pane.persistsCustomColors"), s.persistsCustomColors,
        [](PaintSettings& s, bool on) { s.persistsCustomColors = on; }, section,
        QStringLiteral("paint.pane.persistsCustomColors.note"));
    layout.addWidget(section);
}

void PaintPane::shapesSection(QVBoxLayout& layout, QWidget* content)
{
    QGroupBox* section =
        PC::section(QStringLiteral("paint.pane.section.shapes"), text("paint.pane.section.shapes"), content);
    QFormLayout* form = PC::formOf(*section);
    const QString label = text("paint.pane.shapeCorners");
    QComboBox* picker = PC::picker(
        QStringLiteral("paint.pane.shapeCorners"), label,
        SPC::caseTitles<paint::CornerStyle>(QStringLiteral("paint.corners.")), SPC::caseIndex(m_shown.shapeCorners),
        [this](int index) {
            const auto corners = SPC::caseAt<paint::CornerStyle>(index);
            write([corners](PaintSettings& s) { s.shapeCorners = corners; });
        },
        section);
    form->addRow(label, SPC::withNote(picker, note(QStringLiteral("paint.pane.shapeCorners.note"), section), section));
    layout.addWidget(section);
}

void PaintPane::antialiasingSection(QVBoxLayout& layout, QWidget* content)
{
    QGroupBox* section = PC::section(QStringLiteral("paint.pane.section.antialiasing"),
                                     text("paint.pane.section.antialiasing"), content);
    QFormLayout* form = PC::formOf(*section);
    const QString label = text("paint.pane.antialiasing");
    QComboBox* picker = PC::picker(
        QStringLiteral("paint.pane.antialiasing"), label,
        SPC::caseTitles<paint::AntialiasLevel>(QStringLiteral("paint.antialias.")),
        SPC::caseIndex(m_shown.antialiasing),
        [this](int index) {
            const auto level = SPC::caseAt<paint::AntialiasLevel>(index);
            write([level](PaintSettings& s) { s.antialiasing = level; });
        },
        section);
    form->addRow(label, SPC::withNote(picker, note(QStringLiteral("paint.pane.antialiasing.note"), section), section));
    layout.addWidget(section);
}

int PaintPane::fixedGridStep() const
{
    return m_shown.gridSpacing.fixedStep().value_or(automaticGridStep);
}

void PaintPane::setFixedGridStep(qint64 step)
{
    const paint::GridSpacing spacing = paint::GridSpacing::step(step);
    write([spacing](PaintSettings& s) { s.gridSpacing = spacing; });
}

QWidget* PaintPane::gridSpacingRow(QWidget* section)
{
    const bool automatic = m_shown.gridSpacing.isAutomatic();
    const QString label = text("paint.menu.gridSpacing");
    QCheckBox* box = PC::toggle(
        QStringLiteral("paint.gridSpacing.automatic"), text("paint.gridSpacing.automatic"), automatic,
        [this](bool on) {
            // Off starts again from 10 px, whatever fixed step was set before.
            const auto spacing = on ? paint::GridSpacing::automatic() : paint::GridSpacing::fixed(automaticGridStep);
            write([spacing](PaintSettings& s) { s.gridSpacing = spacing; });
        },
        section);
    QLineEdit* field = SPC::integerField(
        QStringLiteral("paint.pane.gridSpacing"), label, fixedGridStep(), 50, [this](qint64 n) { setFixedGridStep(n); },
        section);
    auto* unit = new QLabel(text("paint.gridSpacing.unit"), section);
    PC::identify(*unit, QStringLiteral("paint.gridSpacing.unit"), unit->text());
    QWidget* stepper = SPC::stepper(
        QStringLiteral("paint.pane.gridSpacing.stepper"), label, fixedGridStep(), paint::GridSpacing::fixedMin,
        paint::GridSpacing::fixedMax, [this](qint64 n) { setFixedGridStep(n); }, section);
    for (QWidget* control : {static_cast<QWidget*>(field), static_cast<QWidget*>(unit), stepper})
        control->setEnabled(!automatic);
    return labelledRow(QStringLiteral("paint.pane.gridSpacing.row"), label, {box, field, unit, stepper}, section);
}

void PaintPane::viewSection(QVBoxLayout& layout, QWidget* content)
{
    const PaintSettings& s = m_shown;
    QGroupBox* section =
        PC::section(QStringLiteral("paint.pane.section.view"), text("paint.pane.section.view"), content);
    QFormLayout* form = PC::formOf(*section);
    addToggle(
        *form, QStringLiteral("paint.pane.showsRulers"), s.showsRulers,
        [](PaintSettings& s, bool on) { s.showsRulers = on; }, section);
    const QString unit = text("paint.pane.rulerUnit");
    form->addRow(unit, PC::picker(
                           QStringLiteral("paint.pane.rulerUnit"), unit,
                           SPC::caseTitles<paint::LengthUnit>(QStringLiteral("paint.properties.unit.")),
                           SPC::caseIndex(s.rulerUnit),
                           [this](int index) {
                               const auto chosen = SPC::caseAt<paint::LengthUnit>(index);
                               write([chosen](PaintSettings& s) { s.rulerUnit = chosen; });
                           },
                           section));
    addToggle(
        *form, QStringLiteral("paint.pane.showsPixelGrid"), s.showsGridLines,
        [](PaintSettings& s, bool on) { s.showsGridLines = on; }, section,
        QStringLiteral("paint.pane.showsPixelGrid.note"));
    form->addRow(text("paint.menu.gridSpacing"), gridSpacingRow(section));
    addToggle(
        *form, QStringLiteral("paint.pane.snapsToGrid"), s.snapsToGrid,
        [](PaintSettings& s, bool on) { s.snapsToGrid = on; }, section);
    addToggle(
        *form, QStringLiteral("paint.pane.showsStatusBar"), s.showsStatusBar,
        [](PaintSettings& s, bool on) { s.showsStatusBar = on; }, section);
    addToggle(
        *form, QStringLiteral("paint.pane.ribbonCollapsed"), s.ribbonCollapsed,
        [](PaintSettings& s, bool on) { s.ribbonCollapsed = on; }, section, QStringLiteral("paint.pane.view.note"));
    layout.addWidget(section);
}

void PaintPane::defaultAppSection(QVBoxLayout& layout, QWidget* content)
{
    QGroupBox* section =
        PC::section(QStringLiteral("paint.pane.section.defaultApp"), text("paint.pane.section.defaultApp"), content);
    QFormLayout* form = PC::formOf(*section);
    auto* stack = new QWidget(section);
    PC::identify(*stack, QStringLiteral("paint.pane.defaultApp"), text("paint.pane.section.defaultApp"));
    auto* column = new QVBoxLayout(stack);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    const QPointer<PaintPaneModel> model(m_model);
    buttons->addWidget(PC::button(
        QStringLiteral("paint.pane.makeDefault"), text("paint.pane.makeDefault"),
        [model] {
            if (PaintModule* module = model ? model->module() : nullptr)
                module->makeDefaultForImages();
        },
        stack));
    buttons->addWidget(PC::button(
        QStringLiteral("paint.pane.resignDefault"), text("paint.pane.resignDefault"),
        [model] {
            if (PaintModule* module = model ? model->module() : nullptr)
                module->resignDefaultForImages();
        },
        stack));
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addWidget(note(QStringLiteral("paint.pane.defaultApp.note"), stack));
    form->addRow(stack);
    layout.addWidget(section);
}

}  // namespace qv::satellites

#include "moc_PaintPane.cpp"
