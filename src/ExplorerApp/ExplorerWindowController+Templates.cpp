#include <QAction>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QMenu>
#include <QTimer>

#include "ExplorerApp/CommandActions.h"
#include "ExplorerApp/ExplorerWindowController.h"
#include "ExplorerApp/ListViewController.h"
#include "ExplorerApp/OperationReportRow.h"
#include "ExplorerApp/PasteboardMirror.h"
#include "ExplorerCore/CommandCatalog.h"
#include "ExplorerCore/DriveListing.h"
#include "ExplorerCore/FolderTemplateStore.h"
#include "ExplorerCore/OperationError.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Settings/PreferenceWriter.h"

namespace qv::explorerapp {

using explorer::ColumnLayout;
using explorer::CommandID;
using explorer::FolderTemplate;

namespace {

std::optional<explorer::ListColumn> columnOf(explorer::SortField field)
{
    switch (field) {
    case explorer::SortField::name:
        return explorer::ListColumn::name;
    case explorer::SortField::modified:
        return explorer::ListColumn::modified;
    case explorer::SortField::kind:
        return explorer::ListColumn::kind;
    case explorer::SortField::size:
        return explorer::ListColumn::size;
    case explorer::SortField::created:
        return std::nullopt;
    }
    return std::nullopt;
}

QString withoutTrailingSlashes(QString path)
{
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

}  // namespace

bool ExplorerWindowController::samePath(const QString& a, const QString& b)
{
    return withoutTrailingSlashes(QDir::cleanPath(a)) == withoutTrailingSlashes(QDir::cleanPath(b));
}

ColumnLayout ExplorerWindowController::columnLayoutInForce() const
{
    if (!m_folderTemplate)
        return m_storedColumnLayout;
    // A template orders the columns; the widths stay everybody's.
    ColumnLayout layout;
    layout.widths = m_storedColumnLayout.widths;
    for (const explorer::SortField field : explorer::presentation(m_folderTemplate->folderTemplate).columnOrder)
        if (const auto column = columnOf(field); column && !layout.order.contains(*column))
            layout.order.append(*column);
    return layout;
}

void ExplorerWindowController::applyColumns()
{
    const ColumnLayout layout = columnLayoutInForce();
    if (m_appliedColumnLayout == layout)
        return;
    m_appliedColumnLayout = layout;
    m_list->applyColumnLayout(layout);
}

void ExplorerWindowController::saveColumns(const ColumnLayout& layout)
{
    if (!m_folderTemplate) {
        m_storedColumnLayout = layout;
    } else {
        // In a template's folder a moved column is not remembered; a resized one is.
        for (const auto& [column, width] : layout.widths)
            m_storedColumnLayout.widths[column] = width;
    }
    m_appliedColumnLayout = columnLayoutInForce();
    if (!m_writer)
        return;
    m_pendingColumnLayout = m_storedColumnLayout;
    // A stored layout still being read is older than this change.
    ++m_columnsReadSerial;
    const quint64 serial = ++m_columnSaveSerial;
    QPointer self(this);
    m_services.schedule(columnQuietTime, this, [self, serial] {
        // A newer change or a flush took the layout over.
        if (!self || serial != self->m_columnSaveSerial || !self->m_pendingColumnLayout)
            return;
        self->writeColumns(*std::exchange(self->m_pendingColumnLayout, std::nullopt));
    });
}

void ExplorerWindowController::flushColumns()
{
    if (!m_writer || !m_pendingColumnLayout)
        return;
    ++m_columnSaveSerial;
    writeColumns(*std::exchange(m_pendingColumnLayout, std::nullopt));
}

void ExplorerWindowController::writeColumns(ColumnLayout layout)
{
    m_writer->set(layout, columnsKey);
    Q_EMIT columnsWritten(layout);
}

void ExplorerWindowController::reloadStoredColumns()
{
    const auto ownChangeWaits = [](const ExplorerWindowController& window) {
        return window.m_pendingColumnLayout
               || (window.m_writer && window.m_writer->pendingCount(columnsKey) != 0);
    };
    // A change made here and not yet stored is newer than the record; its own announcement comes later.
    if (!m_services.preferences || m_closing || ownChangeWaits(*this))
        return;
    const quint64 serial = ++m_columnsReadSerial;
    m_services.preferences->value<ColumnLayout>(columnsKey)
        .then(this, [self = QPointer(this), serial, ownChangeWaits](const std::optional<ColumnLayout>& stored) {
            if (!self || !stored || serial != self->m_columnsReadSerial || self->m_closing || ownChangeWaits(*self))
                return;
            self->m_storedColumnLayout = *stored;
            self->applyColumns();
        });
}

QFuture<void> ExplorerWindowController::flushPendingWrites()
{
    flushColumns();
    return m_writer ? m_writer->flush() : QtFuture::makeReadyFuture();
}

// MARK: templates

void ExplorerWindowController::resolveFolderTemplate()
{
    const QString folder = m_navigation.current();
    if (m_templateFolder && samePath(*m_templateFolder, folder))
        return;
    // The new folder's template arrives from the lookup; until then the folder shows the defaults.
    m_templateFolder = folder;
    ++m_templateRefreshSerial;
    m_folderTemplate.reset();
    m_folderSort.reset();
    m_windowViewMode.reset();
}

void ExplorerWindowController::setTemplate(std::optional<FolderTemplate> value, const QString& folder)
{
    if (const auto stored = m_templates->set(value, folder); !stored) {
        (void)showError(L::string(messageKey(explorer::mapped(stored.error()))));
        return;
    }
    refreshFolderTemplate();
}

void ExplorerWindowController::refreshFolderTemplate()
{
    if (explorer::ComputerLocation::isComputer(m_navigation.current()))
        return;
    (void)runTemplateRefresh(++m_templateRefreshSerial, m_navigation.current());
}

QCoro::Task<> ExplorerWindowController::runTemplateRefresh(quint64 serial, QString folder)
{
    QPointer self(this);
    const std::optional<explorer::ResolvedFolderTemplate> capturedTemplate = m_folderTemplate;
    const std::optional<explorer::ListingSortOrder> capturedSort = m_folderSort;
    const std::shared_ptr<explorer::FolderTemplateStore> store = m_templates;
    const explorer::FolderTemplateStore::Lookup lookup = co_await store->lookup(folder);
    // The window is gone, a newer lookup or a stored sort overtook this one, or the window moved on.
    if (!self)
        co_return;
    const bool applies = serial == self->m_templateRefreshSerial && samePath(self->m_navigation.current(), folder) && self->m_folderTemplate == capturedTemplate
                         && self->m_folderSort == capturedSort
                         && (lookup.resolved != self->m_folderTemplate || lookup.ownSort != self->m_folderSort);
    if (applies) {
        self->m_folderTemplate = lookup.resolved;
        self->m_folderSort = lookup.ownSort;
        self->m_windowViewMode.reset();
        self->applyPresentation();
        self->applyColumns();
        self->updateCommandContext();
    }
    Q_EMIT self->folderTemplateRefreshed(applies);
}

QMenu* ExplorerWindowController::optimizeSubmenu(const QString& folder)
{
    std::optional<explorer::ResolvedFolderTemplate> resolved;
    if (samePath(folder, m_navigation.current())) {
        explorer::CommandContext context = currentContext();
        context.selection = explorer::SelectionKind::None{};
        // The listing knows best whether it shows search results.
        context.isSearching = context.isSearching || m_list->isSearching();
        if (!explorer::CommandCatalog::isEnabled(CommandID::optimizeFolder, context))
            return nullptr;
        resolved = m_folderTemplate;
    } else {
        resolved = m_templates->resolve(folder);
    }
    m_optimizeMenuTarget = folder;
    auto* menu = new QMenu();
    menu->setObjectName(QStringLiteral("explorerOptimizeFolderMenu"));
    menu->setAccessibleName(L::string(explorer::CommandCatalog::descriptor(CommandID::optimizeFolder).titleKey));
    for (const auto& entry : EnumTraits<FolderTemplate>::entries) {
        const CommandID command = explorer::commandFor(entry.value);
        QAction* item = menu->addAction(L::string(explorer::CommandCatalog::descriptor(command).titleKey));
        item->setObjectName(QString::fromLatin1(entry.raw.data(), qsizetype(entry.raw.size())));
        item->setData(QVariant::fromValue(command));
        item->setCheckable(true);
        item->setChecked(resolved && resolved->folderTemplate == entry.value);
        connect(item, &QAction::triggered, this, [this, item] { optimizeFolderMenuAction(item); });
    }
    return menu;
}

void ExplorerWindowController::optimizeFolderMenuAction(QAction* item)
{
    if (!item || !item->data().canConvert<CommandID>())
        return;
    const std::optional<FolderTemplate> value = explorer::folderTemplate(item->data().value<CommandID>());
    if (value && m_optimizeMenuTarget)
        setTemplate(*value, *m_optimizeMenuTarget);
}

}  // namespace qv::explorerapp
