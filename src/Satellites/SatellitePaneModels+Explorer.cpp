#include "Satellites/SatellitePaneModels.h"

#include <QTimer>

#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/Foundation/L.h"
#include "Satellites/ExplorerModule.h"

namespace qv::satellites {

void ExplorerPaneModel::update(const std::function<void(explorer::ExplorerSettings&)>& change)
{
    explorer::ExplorerSettings copy = m_settings;
    change(copy);
    if (ExplorerModule* owner = module())
        // A refused write is logged by the store; the pane shows what the module assigns back either way.
        (void)owner->persist(m_settings, copy);
}

void ExplorerPaneModel::clearRecents()
{
    if (ExplorerModule* owner = module())
        (void)owner->clearRecents();
}

void ExplorerPaneModel::requestTrashAccessProbe()
{
    if (ExplorerModule* owner = module())
        owner->requestTrashAccessProbe();
}

void ExplorerPaneModel::requestStartFolderPicker(std::function<void()> onFallback)
{
    ExplorerModule* owner = module();
    if (!owner) {
        if (onFallback)
            onFallback();
        return;
    }
    owner->requestFolderPicker(std::move(onFallback));
}

QString ExplorerPaneModel::startFolderLabel() const
{
    if (!m_settings.startFolder)
        return L::string(QStringLiteral("explorer.pane.startFolder.home"));
    QString path = *m_settings.startFolder;
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    // Bytes that are no UTF-8 show as replacement characters, and a line feed does not break the one line.
    QString shown = FileNameCodec::displayed(name.isEmpty() ? path : name);
    shown.replace(u'\n', QChar(0x2424));
    return shown;
}

}  // namespace qv::satellites
