#include "Satellites/NotesPane.h"

#include <algorithm>
#include <cmath>

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "NotesCore/NotesSettings.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCoreUI/ModuleEnableSection.h"
#include "QuorvelleCoreUI/PaneValueText.h"
#include "QuorvelleUI/PaneControls.h"
#include "Satellites/NotesModule.h"
#include "Satellites/NotesPaneRows.h"
#include "Satellites/PaneStepper.h"
#include "Satellites/SatellitePaneModels.h"

namespace qv::satellites {

namespace PC = ui::PaneControls;
using notes::NotesSettings;

NotesPane::NotesPane(NotesPaneModel& model, ModulePaneContext context, QWidget* parent)
    : WholeContentPane(parent), m_model(&model), m_context(std::move(context))
{
    PC::identify(*this, QStringLiteral("notes.pane"), L::text("module.notes.name"));
    for (auto changed : {&NotesPaneModel::settingsChanged, &NotesPaneModel::fontChoicesChanged,
                         &NotesPaneModel::retainedDraftsChanged, &NotesPaneModel::draftsFailureChanged})
        connect(&model, changed, this, &NotesPane::refresh);
    // The preferences window scrolls the whole page; a second scroll bar inside it would only move this pane.
    if (auto* scroll = findChild<QScrollArea*>(QStringLiteral("pane.scroll"))) {
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    rebuild();
}

NotesPane::~NotesPane()
{
    delete m_confirmation;
    if (m_listShown && m_model)
        m_model->stopWatchingDrafts();
}

void NotesPane::refresh()
{
    rebuild();
    updateGeometry();
}

void NotesPane::showEvent(QShowEvent* event)
{
    WholeContentPane::showEvent(event);
    if (m_listShown || !m_model)
        return;
    m_listShown = true;
    m_model->loadRetainedDrafts();
}

void NotesPane::hideEvent(QHideEvent* event)
{
    WholeContentPane::hideEvent(event);
    if (!m_listShown)
        return;
    m_listShown = false;
    if (m_model)
        m_model->stopWatchingDrafts();
}

QWidget* NotesPane::buildContent()
{
    auto* content = new QWidget;
    PC::identify(*content, QStringLiteral("notes.pane.content"), L::text("module.notes.name"));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    layout->addWidget(new ModuleEnableSection(m_context.enableControls, content));
    if (m_model) {
        addEditorSection(*layout, content);
        addOpeningSection(*layout, content);
        addNewFileSection(*layout, content);
        addDraftsSection(*layout, content);
        addDefaultAppSection(*layout, content);
    }
    layout->addStretch(1);
    return content;
}

void NotesPane::addEditorSection(QVBoxLayout& layout, QWidget* content)
{
    const NotesSettings& settings = m_model->settings();
    QGroupBox* section =
        PC::section(QStringLiteral("notes.pane.section.editor"), L::text("notes.pane.section.editor"), content);
    QFormLayout* form = PC::formOf(*section);
    const QPointer<NotesPaneModel> model = m_model;

    const QStringList fonts = m_model->fontChoices();
    NotesPaneRows::labelled(*form, QStringLiteral("notes.pane.fontName"),
                            PC::picker(
                                QStringLiteral("notes.pane.fontName"), L::text("notes.pane.fontName"), fonts,
                                int(fonts.indexOf(settings.fontName)),
                                [model, fonts](int index) {
                                    if (model && index < fonts.size())
                                        model->update([&](NotesSettings& s) { s.fontName = fonts[index]; });
                                },
                                section));

    const QString sizeText = PaneValueText::text(QStringLiteral("notes.pane.fontSize"), std::lround(settings.fontSize));
    NotesPaneRows::labelled(*form, QStringLiteral("notes.pane.fontSize"),
                            NotesPaneRows::steppedValue(
                                QStringLiteral("notes.pane.fontSize"), sizeText, settings.fontSize,
                                NotesSettings::minFontSize, NotesSettings::maxFontSize,
                                [model](double value) {
                                    if (model)
                                        model->update([value](NotesSettings& s) { s.fontSize = value; });
                                },
                                section));

    form->addRow(PC::toggle(
        QStringLiteral("notes.pane.wrapsLines"), L::text("notes.pane.wrapsLines"), settings.wrapsLines,
        [model](bool on) {
            if (model)
                model->update([on](NotesSettings& s) { s.wrapsLines = on; });
        },
        section));
    form->addRow(PC::toggle(
        QStringLiteral("notes.pane.showsStatusBar"), L::text("notes.pane.showsStatusBar"), settings.showsStatusBar,
        [model](bool on) {
            if (model)
                model->update([on](NotesSettings& s) { s.showsStatusBar = on; });
        },
        section));
    form->addRow(NotesPaneRows::withNote(PC::toggle(
                                             QStringLiteral("notes.pane.checksSpelling"),
                                             L::text("notes.pane.checksSpelling"), settings.checksSpelling,
                                             [model](bool on) {
                                                 if (model)
                                                     model->update([on](NotesSettings& s) { s.checksSpelling = on; });
                                             },
                                             section),
                                         QStringLiteral("notes.pane.checksSpelling.note"), section));

    // The types group: a disclosure that starts closed at each build of the page; opening it changes nothing.
    auto* disclosure = new QToolButton(section);
    PC::identify(*disclosure, QStringLiteral("notes.pane.spellCheckedTypes"), L::text("notes.pane.spellCheckedTypes"));
    disclosure->setText(L::text("notes.pane.spellCheckedTypes"));
    disclosure->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    disclosure->setAutoRaise(true);
    disclosure->setCheckable(true);
    disclosure->setChecked(m_spellCheckedTypesExpanded);
    disclosure->setArrowType(m_spellCheckedTypesExpanded ? Qt::DownArrow : Qt::RightArrow);
    form->addRow(disclosure);
    auto* group = new QWidget(section);
    PC::identify(*group, QStringLiteral("notes.pane.spellCheckedTypes.group"), L::text("notes.pane.spellCheckedTypes"));
    auto* types = new QVBoxLayout(group);
    types->setContentsMargins(20, 0, 0, 0);
    types->setSpacing(4);
    for (const notes::SpellCheckFileType type : allCases<notes::SpellCheckFileType>()) {
        const QString key = QStringLiteral("notes.pane.spellCheckedTypes.") + rawString(type);
        QCheckBox* box = PC::toggle(
            key, L::string(key), settings.spellCheckedTypes.contains(type),
            [model, type](bool on) {
                if (!model)
                    return;
                model->update([on, type](NotesSettings& s) {
                    if (on)
                        s.spellCheckedTypes.insert(type);
                    else
                        s.spellCheckedTypes.erase(type);
                });
            },
            group);
        box->setEnabled(settings.checksSpelling);
        types->addWidget(box);
    }
    types->addWidget(PC::note(QStringLiteral("notes.pane.spellCheckedTypes.note"),
                              L::text("notes.pane.spellCheckedTypes.note"), group));
    group->setVisible(m_spellCheckedTypesExpanded);
    form->addRow(group);
    connect(disclosure, &QToolButton::toggled, this, [this, disclosure, group](bool open) {
        m_spellCheckedTypesExpanded = open;
        disclosure->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        group->setVisible(open);
        updateGeometry();
    });
    layout.addWidget(section);
}

void NotesPane::addOpeningSection(QVBoxLayout& layout, QWidget* content)
{
    const NotesSettings& settings = m_model->settings();
    QGroupBox* section =
        PC::section(QStringLiteral("notes.pane.section.opening"), L::text("notes.pane.section.opening"), content);
    QFormLayout* form = PC::formOf(*section);
    const QPointer<NotesPaneModel> model = m_model;
    NotesPaneRows::labelled(*form, QStringLiteral("notes.pane.openTarget"),
                            NotesPaneRows::casePicker<notes::OpenTarget>(
                                QStringLiteral("notes.pane.openTarget"), QStringLiteral("notes.pane.openTarget."),
                                settings.openTarget,
                                [model](notes::OpenTarget target) {
                                    if (model)
                                        model->update([target](NotesSettings& s) { s.openTarget = target; });
                                },
                                section));
    NotesPaneRows::labelled(
        *form, QStringLiteral("notes.pane.startupBehavior"),
        NotesPaneRows::withNote(NotesPaneRows::casePicker<notes::StartupBehavior>(
                                    QStringLiteral("notes.pane.startupBehavior"),
                                    QStringLiteral("notes.pane.startupBehavior."), settings.startupBehavior,
                                    [model](notes::StartupBehavior behavior) {
                                        if (model)
                                            model->update(
                                                [behavior](NotesSettings& s) { s.startupBehavior = behavior; });
                                    },
                                    section),
                                QStringLiteral("notes.pane.startupBehavior.note"), section));
    layout.addWidget(section);
}

void NotesPane::addNewFileSection(QVBoxLayout& layout, QWidget* content)
{
    const NotesSettings& settings = m_model->settings();
    QGroupBox* section =
        PC::section(QStringLiteral("notes.pane.section.newFile"), L::text("notes.pane.section.newFile"), content);
    QFormLayout* form = PC::formOf(*section);
    const QPointer<NotesPaneModel> model = m_model;
    NotesPaneRows::labelled(*form, QStringLiteral("notes.pane.newFileEncoding"),
                            NotesPaneRows::casePicker<notes::TextEncoding>(
                                QStringLiteral("notes.pane.newFileEncoding"), QStringLiteral("notes.encoding."),
                                settings.newFileEncoding,
                                [model](notes::TextEncoding encoding) {
                                    if (model)
                                        model->update([encoding](NotesSettings& s) { s.newFileEncoding = encoding; });
                                },
                                section));
    NotesPaneRows::labelled(*form, QStringLiteral("notes.pane.newFileLineEnding"),
                            NotesPaneRows::casePicker<notes::LineEnding>(
                                QStringLiteral("notes.pane.newFileLineEnding"), QStringLiteral("notes.lineEnding."),
                                settings.newFileLineEnding,
                                [model](notes::LineEnding ending) {
                                    if (model)
                                        model->update([ending](NotesSettings& s) { s.newFileLineEnding = ending; });
                                },
                                section));
    form->addRow(
        NotesPaneRows::withNote(PC::toggle(
                                    QStringLiteral("notes.pane.writesThroughByDefault"),
                                    L::text("notes.pane.writesThroughByDefault"), settings.writesThroughByDefault,
                                    [model](bool on) {
                                        if (model)
                                            model->update([on](NotesSettings& s) { s.writesThroughByDefault = on; });
                                    },
                                    section),
                                QStringLiteral("notes.pane.writesThroughByDefault.note"), section));
    layout.addWidget(section);
}

void NotesPane::addDefaultAppSection(QVBoxLayout& layout, QWidget* content)
{
    QGroupBox* section =
        PC::section(QStringLiteral("notes.pane.section.defaultApp"), L::text("notes.pane.section.defaultApp"), content);
    QFormLayout* form = PC::formOf(*section);
    const QPointer<NotesPaneModel> model = m_model;
    auto* stack = new QWidget(section);
    PC::identify(*stack, QStringLiteral("notes.pane.defaultApp"), L::text("notes.pane.section.defaultApp"));
    auto* column = new QVBoxLayout(stack);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(PC::button(
        QStringLiteral("notes.pane.makeDefault"), L::text("notes.pane.makeDefault"),
        [model] {
            if (NotesModule* module = model ? model->module() : nullptr)
                module->makeDefaultForPlainText();
        },
        stack));
    buttons->addWidget(PC::button(
        QStringLiteral("notes.pane.resignDefault"), L::text("notes.pane.resignDefault"),
        [model] {
            if (NotesModule* module = model ? model->module() : nullptr)
                module->resignDefaultForPlainText();
        },
        stack));
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addWidget(
        PC::note(QStringLiteral("notes.pane.defaultApp.note"), L::text("notes.pane.defaultApp.note"), stack));
    form->addRow(stack);
    layout.addWidget(section);
}

}  // namespace qv::satellites

#include "moc_NotesPane.cpp"
