#include "Satellites/ExplorerPane.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

#include "ExplorerCore/ExplorerSettings.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCoreUI/ModuleEnableSection.h"
#include "QuorvelleCoreUI/PaneValueText.h"
#include "QuorvelleUI/PaneControls.h"
#include "QuorvelleUI/SymbolImages.h"
#include "QuorvelleUI/SystemPalette.h"
#include "Satellites/SatellitePaneControls.h"
#include "Satellites/SatellitePaneModels.h"

namespace qv::satellites {

namespace PC = ui::PaneControls;
namespace SPC = SatellitePaneControls;
using explorer::ExplorerSettings;
using SPC::text;

namespace {

QLabel* caption(const QString& key, QWidget* parent)
{
    return PC::note(key, L::string(key), parent);
}

/// The symbol and tint of a trash state.
struct TrashLook {
    const char* textKey;
    const char* symbol;
    ui::SystemColor tint;
};

TrashLook trashLook(explorer::TrashAccessStatus status, bool hasTrashFolder)
{
    switch (status) {
    case explorer::TrashAccessStatus::granted:
        return {"explorer.pane.trashAccess.granted", "checkmark.circle.fill", ui::SystemColor::green};
    case explorer::TrashAccessStatus::denied:
        return {"explorer.pane.trashAccess.denied", "xmark.circle.fill", ui::SystemColor::red};
    case explorer::TrashAccessStatus::unknown:
        break;
    }
    // With no trash folder the explorer has nothing to probe, and "not checked yet" would stay for good.
    if (!hasTrashFolder)
        return {"explorer.pane.trashAccess.noFolder", "info.circle", ui::SystemColor::secondaryLabel};
    return {"explorer.pane.trashAccess.unknown", "questionmark.circle.fill", ui::SystemColor::secondaryLabel};
}

}  // namespace

ExplorerPane::ExplorerPane(ExplorerPaneModel& model, ModulePaneContext context, FolderChooser& chooser, QWidget* parent)
    : WholeContentPane(parent), m_model(&model), m_context(std::move(context)), m_chooser(chooser)
{
    PC::identify(*this, QStringLiteral("explorer.pane"), text("module.explorer.name"));
    connect(&model, &ExplorerPaneModel::settingsChanged, this, &ExplorerPane::redraw);
    connect(&model, &ExplorerPaneModel::trashAccessChanged, this, &ExplorerPane::redraw);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &ExplorerPane::applicationStateChanged);
    // The preferences window scrolls the whole page; a second scroll bar inside it would only move this pane.
    if (auto* scroll = findChild<QScrollArea*>(QStringLiteral("pane.scroll"))) {
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    redraw();
}

ExplorerPane::~ExplorerPane() = default;

void ExplorerPane::redraw()
{
    ++m_builds;
    rebuild();
    updateGeometry();
}

QWidget* ExplorerPane::buildContent()
{
    auto* content = new QWidget;
    PC::identify(*content, QStringLiteral("explorer.pane.content"), text("module.explorer.name"));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    layout->addWidget(new ModuleEnableSection(m_context.enableControls, content));
    // Once the model is gone the pane goes on showing what it last showed.
    if (m_model) {
        m_shown = m_model->settings();
        m_trashAccess = m_model->trashAccess();
        m_hasTrashFolder = m_model->hasTrashFolder();
        m_startFolderLabel = m_model->startFolderLabel();
    }
    commandSurfaceSection(*layout, content);
    openingSection(*layout, content);
    panesSection(*layout, content);
    listingSection(*layout, content);
    recentsSection(*layout, content);
    trashSection(*layout, content);
    searchSection(*layout, content);
    layout->addStretch(1);
    return content;
}

void ExplorerPane::showEvent(QShowEvent* event)
{
    WholeContentPane::showEvent(event);
    // A window restored by the window manager is no new showing; its activation asks anyway.
    if (!event->spontaneous() && m_model)
        m_model->requestTrashAccessProbe();
}

void ExplorerPane::applicationStateChanged(Qt::ApplicationState state)
{
    if (state == Qt::ApplicationActive && isVisible() && m_model)
        m_model->requestTrashAccessProbe();
}

void ExplorerPane::write(const Change& change)
{
    const int before = m_builds;
    if (m_model)
        m_model->update(change);
    // Nothing assigned (the module is gone, or it stored the same record): the control shows the stored value.
    if (m_builds == before)
        redraw();
}

void ExplorerPane::addToggle(QFormLayout& form, const QString& key, bool on,
                             std::function<void(ExplorerSettings&, bool)> set, QWidget* section)
{
    form.addRow(PC::toggle(
        key, L::string(key), on,
        [this, set = std::move(set)](bool checked) { write([&](ExplorerSettings& s) { set(s, checked); }); }, section));
}

void ExplorerPane::commandSurfaceSection(QVBoxLayout& layout, QWidget* content)
{
    const ExplorerSettings& s = m_shown;
    QGroupBox* section = PC::section(QStringLiteral("explorer.pane.section.commandSurface"),
                                     text("explorer.pane.section.commandSurface"), content);
    QFormLayout* form = PC::formOf(*section);
    const QString label = text("explorer.pane.commandSurface");
    QComboBox* picker = PC::picker(
        QStringLiteral("explorer.pane.commandSurface"), label,
        SPC::caseTitles<explorer::CommandSurface>(QStringLiteral("explorer.pane.commandSurface.")),
        SPC::caseIndex(s.commandSurface),
        [this](int index) {
            const auto surface = SPC::caseAt<explorer::CommandSurface>(index);
            write([surface](ExplorerSettings& s) { s.commandSurface = surface; });
        },
        section);
    form->addRow(label,
                 SPC::withNote(picker, caption(QStringLiteral("explorer.pane.commandSurface.note"), section), section));
    if (s.commandSurface == explorer::CommandSurface::ribbon)
        addToggle(
            *form, QStringLiteral("explorer.pane.ribbonCollapsed"), s.ribbonCollapsed,
            [](ExplorerSettings& s, bool on) { s.ribbonCollapsed = on; }, section);
    layout.addWidget(section);
}

void ExplorerPane::openingSection(QVBoxLayout& layout, QWidget* content)
{
    const ExplorerSettings& s = m_shown;
    QGroupBox* section =
        PC::section(QStringLiteral("explorer.pane.section.opening"), text("explorer.pane.section.opening"), content);
    QFormLayout* form = PC::formOf(*section);
    form->addRow(text("explorer.pane.startFolder"), startFolderRow(section));

    const QString openTarget = text("explorer.pane.openTarget");
    form->addRow(openTarget, PC::picker(
                                 QStringLiteral("explorer.pane.openTarget"), openTarget,
                                 SPC::caseTitles<explorer::OpenTarget>(QStringLiteral("explorer.pane.openTarget.")),
                                 SPC::caseIndex(s.openTarget),
                                 [this](int index) {
                                     const auto target = SPC::caseAt<explorer::OpenTarget>(index);
                                     write([target](ExplorerSettings& s) { s.openTarget = target; });
                                 },
                                 section));
    addToggle(
        *form, QStringLiteral("explorer.pane.opensOnSingleClick"), s.opensOnSingleClick,
        [](ExplorerSettings& s, bool on) { s.opensOnSingleClick = on; }, section);
    const QString doubleClick = text("explorer.pane.recentFileDoubleClick");
    form->addRow(
        doubleClick,
        PC::picker(
            QStringLiteral("explorer.pane.recentFileDoubleClick"), doubleClick,
            SPC::caseTitles<explorer::RecentFileActivation>(QStringLiteral("explorer.pane.recentFileDoubleClick.")),
            SPC::caseIndex(s.recentFileDoubleClick),
            [this](int index) {
                const auto activation = SPC::caseAt<explorer::RecentFileActivation>(index);
                write([activation](ExplorerSettings& s) { s.recentFileDoubleClick = activation; });
            },
            section));
    layout.addWidget(section);
}

QWidget* ExplorerPane::startFolderRow(QWidget* section)
{
    auto* row = new QWidget(section);
    PC::identify(*row, QStringLiteral("explorer.pane.startFolder"), text("explorer.pane.startFolder"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    const QString name = m_startFolderLabel;
    auto* label = new QLabel(row);
    PC::identify(*label, QStringLiteral("explorer.pane.startFolder.label"), name);
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setText(label->fontMetrics().elidedText(name, Qt::ElideMiddle, 240));
    line->addWidget(label, 1);
    line->addWidget(PC::button(
        QStringLiteral("explorer.pane.startFolder.choose"), text("explorer.pane.startFolder.choose"),
        [this] { chooseStartFolder(); }, row));
    QPushButton* reset = PC::button(
        QStringLiteral("explorer.pane.startFolder.reset"), text("explorer.pane.startFolder.reset"),
        [this] { write([](ExplorerSettings& s) { s.startFolder.reset(); }); }, row);
    reset->setEnabled(m_shown.startFolder.has_value());
    line->addWidget(reset);
    return row;
}

void ExplorerPane::chooseStartFolder()
{
    const QPointer<ExplorerPane> self(this);
    const QPointer<ExplorerPaneModel> model(m_model);
    auto fallback = [self, model] {
        if (!self)
            return;
        const std::optional<QString> current = model ? model->settings().startFolder : self->m_shown.startFolder;
        // Without the model the choice is dropped, as every other edit is.
        self->m_chooser.chooseFolder(
            self, current, [] { return text("explorer.pane.startFolder.choose"); },
            [] { return text("explorer.pane.startFolder.fallback"); },
            [model](std::optional<QString> folder) {
                if (folder && model)
                    model->update([&](ExplorerSettings& s) { s.startFolder = *folder; });
            });
    };
    if (m_model)
        m_model->requestStartFolderPicker(std::move(fallback));
    else
        fallback();
}

void ExplorerPane::panesSection(QVBoxLayout& layout, QWidget* content)
{
    const ExplorerSettings& s = m_shown;
    QGroupBox* section =
        PC::section(QStringLiteral("explorer.pane.section.panes"), text("explorer.pane.section.panes"), content);
    QFormLayout* form = PC::formOf(*section);
    addToggle(
        *form, QStringLiteral("explorer.pane.showsTree"), s.showsTree,
        [](ExplorerSettings& s, bool on) { s.showsTree = on; }, section);
    addToggle(
        *form, QStringLiteral("explorer.pane.showsPreview"), s.showsPreview,
        [](ExplorerSettings& s, bool on) { s.showsPreview = on; }, section);
    addToggle(
        *form, QStringLiteral("explorer.pane.showsPreviewDetails"), s.showsPreviewDetails,
        [](ExplorerSettings& s, bool on) { s.showsPreviewDetails = on; }, section);
    addToggle(
        *form, QStringLiteral("explorer.pane.showsTooltips"), s.showsTooltips,
        [](ExplorerSettings& s, bool on) { s.showsTooltips = on; }, section);
    addToggle(
        *form, QStringLiteral("explorer.pane.showsStatusBar"), s.showsStatusBar,
        [](ExplorerSettings& s, bool on) { s.showsStatusBar = on; }, section);
    layout.addWidget(section);
}

void ExplorerPane::listingSection(QVBoxLayout& layout, QWidget* content)
{
    const ExplorerSettings& s = m_shown;
    QGroupBox* section =
        PC::section(QStringLiteral("explorer.pane.section.listing"), text("explorer.pane.section.listing"), content);
    QFormLayout* form = PC::formOf(*section);
    const QString viewMode = text("explorer.pane.defaultViewMode");
    form->addRow(viewMode, PC::picker(
                               QStringLiteral("explorer.pane.defaultViewMode"), viewMode,
                               SPC::caseTitles<explorer::ViewMode>(QStringLiteral("explorer.view.")),
                               SPC::caseIndex(s.defaultViewMode),
                               [this](int index) {
                                   const auto mode = SPC::caseAt<explorer::ViewMode>(index);
                                   write([mode](ExplorerSettings& s) { s.defaultViewMode = mode; });
                               },
                               section));
    const QString iconStyle = text("explorer.pane.iconStyle");
    form->addRow(iconStyle, PC::picker(
                                QStringLiteral("explorer.pane.iconStyle"), iconStyle,
                                SPC::caseTitles<explorer::IconStyle>(QStringLiteral("explorer.iconStyle.")),
                                SPC::caseIndex(s.iconStyle),
                                [this](int index) {
                                    const auto style = SPC::caseAt<explorer::IconStyle>(index);
                                    write([style](ExplorerSettings& s) { s.iconStyle = style; });
                                },
                                section));
    addToggle(
        *form, QStringLiteral("explorer.pane.showsExtensions"), s.showsExtensions,
        [](ExplorerSettings& s, bool on) { s.showsExtensions = on; }, section);
    addToggle(
        *form, QStringLiteral("explorer.pane.showsHidden"), s.filter.showsHidden,
        [](ExplorerSettings& s, bool on) { s.filter.showsHidden = on; }, section);
    addToggle(
        *form, QStringLiteral("explorer.pane.showsSystem"), s.filter.showsSystem,
        [](ExplorerSettings& s, bool on) { s.filter.showsSystem = on; }, section);
    addToggle(
        *form, QStringLiteral("explorer.pane.usesCheckboxes"), s.usesCheckboxes,
        [](ExplorerSettings& s, bool on) { s.usesCheckboxes = on; }, section);
    layout.addWidget(section);
}

QWidget* ExplorerPane::expansionPicker(const QString& identifier, int selection, bool enabled,
                                       std::function<void(ExplorerSettings&, int)> set, QWidget* section)
{
    auto* inset = new QWidget(section);
    auto* line = new QHBoxLayout(inset);
    line->setContentsMargins(20, 0, 0, 0);
    const QString label = text("explorer.pane.sectionExpansion");
    PC::identify(*inset, identifier + QStringLiteral(".row"), label);
    QComboBox* picker = PC::picker(
        identifier, label,
        SPC::caseTitles<explorer::SectionExpansion>(QStringLiteral("explorer.pane.sectionExpansion.")), selection,
        [this, set = std::move(set)](int index) { write([&](ExplorerSettings& s) { set(s, index); }); }, inset);
    // Disabled, it still shows the stored choice.
    picker->setEnabled(enabled);
    line->addWidget(picker, 1);
    return inset;
}

void ExplorerPane::recentsSection(QVBoxLayout& layout, QWidget* content)
{
    const ExplorerSettings& s = m_shown;
    QGroupBox* section =
        PC::section(QStringLiteral("explorer.pane.section.recents"), text("explorer.pane.section.recents"), content);
    QFormLayout* form = PC::formOf(*section);
    const QString expansion = text("explorer.pane.sectionExpansion");
    addToggle(
        *form, QStringLiteral("explorer.pane.showsRecentFiles"), s.showsRecentFiles,
        [](ExplorerSettings& s, bool on) { s.showsRecentFiles = on; }, section);
    form->addRow(expansion, expansionPicker(
                                QStringLiteral("explorer.pane.recentFilesExpansion"),
                                SPC::caseIndex(s.recentFilesExpansion), s.showsRecentFiles,
                                [](ExplorerSettings& s, int index) {
                                    s.recentFilesExpansion = SPC::caseAt<explorer::SectionExpansion>(index);
                                },
                                section));
    addToggle(
        *form, QStringLiteral("explorer.pane.showsRecentFolders"), s.showsRecentFolders,
        [](ExplorerSettings& s, bool on) { s.showsRecentFolders = on; }, section);
    form->addRow(expansion, expansionPicker(
                                QStringLiteral("explorer.pane.recentFoldersExpansion"),
                                SPC::caseIndex(s.recentFoldersExpansion), s.showsRecentFolders,
                                [](ExplorerSettings& s, int index) {
                                    s.recentFoldersExpansion = SPC::caseAt<explorer::SectionExpansion>(index);
                                },
                                section));

    const QString limitKey = QStringLiteral("explorer.pane.recentsLimit");
    auto* limitRow = new QWidget(section);
    PC::identify(*limitRow, limitKey + QStringLiteral(".row"), L::string(limitKey));
    auto* limitLine = new QHBoxLayout(limitRow);
    limitLine->setContentsMargins(0, 0, 0, 0);
    const QString value = PaneValueText::text(limitKey, s.recentsLimit);
    auto* valueLabel = new QLabel(value, limitRow);
    PC::identify(*valueLabel, limitKey + QStringLiteral(".value"), value);
    limitLine->addWidget(valueLabel);
    limitLine->addWidget(SPC::stepper(
        limitKey, L::string(limitKey), s.recentsLimit, ExplorerSettings::recentsLimitMinimum,
        ExplorerSettings::recentsLimitMaximum,
        [this](qint64 limit) { write([limit](ExplorerSettings& s) { s.recentsLimit = int(limit); }); }, limitRow));
    limitLine->addStretch(1);
    form->addRow(L::string(limitKey), limitRow);
    form->addRow(PC::button(
        QStringLiteral("explorer.pane.clearRecents"), text("explorer.pane.clearRecents"),
        [this] {
            if (m_model)
                m_model->clearRecents();
        },
        section));
    layout.addWidget(section);
}

QWidget* ExplorerPane::trashStatusRow(QWidget* section)
{
    const TrashLook look = trashLook(m_trashAccess, m_hasTrashFolder);
    auto* row = new QWidget(section);
    const QString title = text("explorer.pane.trashAccess");
    PC::identify(*row, QStringLiteral("explorer.pane.trashAccess"), title);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(new QLabel(title, row));
    line->addStretch(1);

    const QString status = text(look.textKey);
    auto* state = new QWidget(row);
    PC::identify(*state, QStringLiteral("explorer.pane.trashAccess.state"), status);
    auto* stateLine = new QHBoxLayout(state);
    stateLine->setContentsMargins(0, 0, 0, 0);
    stateLine->setSpacing(4);
    auto* symbol = new QLabel(state);
    PC::identify(*symbol, QStringLiteral("explorer.pane.trashAccess.symbol"), status);
    const qreal ratio = devicePixelRatioF();
    QPixmap picture(QSize(16, 16) * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        ui::SymbolImages::draw(painter, QString::fromLatin1(look.symbol), QPointF(8, 8), 16,
                               ui::SystemPalette::color(look.tint));
    }
    symbol->setPixmap(picture);
    stateLine->addWidget(symbol);
    auto* stateText = new QLabel(status, state);
    PC::identify(*stateText, QStringLiteral("explorer.pane.trashAccess.text"), status);
    stateLine->addWidget(stateText);
    line->addWidget(state);
    // No button to open the system's settings: access to the trash is the folder's own permissions on Linux, and no
    // settings page grants it.
    return row;
}

void ExplorerPane::trashSection(QVBoxLayout& layout, QWidget* content)
{
    const ExplorerSettings& s = m_shown;
    QGroupBox* section =
        PC::section(QStringLiteral("explorer.pane.section.trash"), text("explorer.pane.section.trash"), content);
    QFormLayout* form = PC::formOf(*section);
    form->addRow(trashStatusRow(section));
    form->addRow(caption(QStringLiteral("explorer.pane.trashAccess.note"), section));
    const QString key = QStringLiteral("explorer.pane.showsVolumeTrashItems");
    QCheckBox* toggle = PC::toggle(
        key, L::string(key), s.showsVolumeTrashItems,
        [this](bool on) { write([on](ExplorerSettings& s) { s.showsVolumeTrashItems = on; }); }, section);
    form->addRow(SPC::withNote(toggle, caption(key + QStringLiteral(".note"), section), section));
    layout.addWidget(section);
}

void ExplorerPane::searchSection(QVBoxLayout& layout, QWidget* content)
{
    const ExplorerSettings& s = m_shown;
    QGroupBox* section =
        PC::section(QStringLiteral("explorer.pane.section.search"), text("explorer.pane.section.search"), content);
    QFormLayout* form = PC::formOf(*section);
    addToggle(
        *form, QStringLiteral("explorer.pane.search.matchesContent"), s.search.matchesContent,
        [](ExplorerSettings& s, bool on) { s.search.matchesContent = on; }, section);
    addToggle(
        *form, QStringLiteral("explorer.pane.search.includesHidden"), s.search.includesHidden,
        [](ExplorerSettings& s, bool on) { s.search.includesHidden = on; }, section);
    addToggle(
        *form, QStringLiteral("explorer.pane.search.includesSystem"), s.search.includesSystem,
        [](ExplorerSettings& s, bool on) { s.search.includesSystem = on; }, section);
    addToggle(
        *form, QStringLiteral("explorer.pane.search.includesArchives"), s.search.includesArchives,
        [](ExplorerSettings& s, bool on) { s.search.includesArchives = on; }, section);
    form->addRow(caption(QStringLiteral("explorer.pane.search.note"), section));
    layout.addWidget(section);
}

}  // namespace qv::satellites

#include "moc_ExplorerPane.cpp"
