#include "ClipboardX11/ClipboardPaneModel.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include "ClipboardX11/ClipboardModule.h"
#include "Platform/DesktopEntryIndex.h"
#include "QuorvelleCore/Foundation/ByteCount.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCoreUI/SuiteFileDialog.h"

namespace qv::clipboard {

ClipboardPaneModel::ClipboardPaneModel(ClipboardModule* module, QObject* parent)
    : QObject(parent), m_module(module), m_settings(module->preferences())
{
}

void ClipboardPaneModel::setSettings(const ClipboardSettings& settings)
{
    if (settings == m_settings)
        return;
    m_settings = settings;
    Q_EMIT settingsChanged(m_settings);
}

void ClipboardPaneModel::refresh()
{
    const ClipboardStore* store = m_module ? m_module->store() : nullptr;
    const qint64 count = store ? store->items().size() : 0;
    const qint64 bytes = store ? store->usedBytes() : 0;
    if (count == m_itemCount && bytes == m_usedBytes)
        return;
    m_itemCount = count;
    m_usedBytes = bytes;
    Q_EMIT usageChanged();
}

void ClipboardPaneModel::update(const std::function<void(ClipboardSettings&)>& change)
{
    ClipboardSettings changed = m_settings;
    change(changed);
    if (m_module)
        (void)m_module->persist(changed);
}

void ClipboardPaneModel::clearNow()
{
    if (m_module)
        m_module->clearHistory();
    refresh();
}

qint64 ClipboardPaneModel::effectiveBytes(const MemoryBudget& budget) const
{
    return budget.effectiveBytes(m_module ? m_module->physicalMemory() : ClipboardModule::machinePhysicalMemory());
}

QString ClipboardPaneModel::usageText() const
{
    // Every unit: a few short copies are bytes, not "0 KB".
    const QLocale locale = L::locale();
    return L::count(QStringLiteral("clipboard.prefs.usage"), m_itemCount, locale)
        .arg(formatByteCount(m_usedBytes, ByteUnits{}, locale));
}

std::optional<QString> ClipboardPaneModel::desktopFileID(const QString& path, const QStringList& dataDirs)
{
    if (!path.endsWith(QLatin1String(".desktop")))
        return std::nullopt;
    const QString file = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    for (const QString& dataDir : dataDirs) {
        const QString root = QDir::cleanPath(QDir(dataDir + QStringLiteral("/applications")).absolutePath());
        if (!file.startsWith(root + u'/'))
            continue;
        return platform::DesktopEntryIndex::idForRelativePath(QDir(root).relativeFilePath(file));
    }
    return std::nullopt;
}

QString ClipboardPaneModel::appName(const QString& desktopID)
{
    platform::DesktopEntryIndex index;
    index.refreshIfChanged();
    if (const auto entry = index.entry(desktopID); entry && !entry->name.isEmpty())
        return entry->name;
    return desktopID;
}

QString ClipboardPaneModel::systemChooseApplication(QWidget* parent)
{
    ui::SuiteFileDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("clipboard.prefs.excludedAdd.dialog"));
    dialog.setAccessibleName(L::string(QStringLiteral("clipboard.prefs.excludedAdd")));
    dialog.setFileMode(QFileDialog::ExistingFile);
    ui::followSuiteLocale(dialog);
    dialog.setNameFilter(QStringLiteral("*.desktop"));
    QStringList folders;
    for (const QString& dataDir : platform::DesktopEntryIndex::standardDataDirs()) {
        const QString folder = dataDir + QStringLiteral("/applications");
        if (QFileInfo(folder).isDir())
            folders.append(folder);
    }
    if (!folders.isEmpty())
        dialog.setFolder(folders.last());
    QList<QUrl> places;
    for (const QString& folder : folders)
        places.append(QUrl::fromLocalFile(folder));
    dialog.setSidebarUrls(places);
    if (dialog.exec() != QDialog::Accepted || dialog.chosenFiles().isEmpty())
        return {};
    return dialog.chosenFiles().constFirst();
}

void ClipboardPaneModel::addExcludedApp(QWidget* dialogParent)
{
    if (!m_chooseApplication)
        return;
    const QString path = m_chooseApplication(dialogParent);
    if (path.isEmpty())
        return;
    const auto id = desktopFileID(path, platform::DesktopEntryIndex::standardDataDirs());
    if (!id)
        return;
    update([&](ClipboardSettings& s) { s.excludedBundleIDs.insert(*id); });
}

}  // namespace qv::clipboard

#include "moc_ClipboardPaneModel.cpp"
