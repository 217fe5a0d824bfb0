#include "ExplorerApp/CommandSurfaceHost.h"

#include <QVBoxLayout>

#include "ExplorerApp/CommandSurfaceView.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::explorerapp {

namespace {
// Width of a row that no window has laid out yet.
constexpr int kDefaultWidth = 600;
}  // namespace

CommandSurfaceHost::CommandSurfaceHost(CommandSurfaceView* surface, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("commandSurfaceHost"));
    setAccessibleName(L::string(QStringLiteral("explorer.commandSurface.accessibility")));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    install(surface);
}

CommandSurfaceHost::~CommandSurfaceHost() = default;

void CommandSurfaceHost::setKeys(const CommandMenuKeys& keys)
{
    m_keys = keys;
    if (m_surface)
        m_surface->applyKeys(keys);
}

void CommandSurfaceHost::setContext(const explorer::CommandContext& context)
{
    m_context = context;
    if (m_surface)
        m_surface->applyContext(context);
}

void CommandSurfaceHost::install(CommandSurfaceView* surface)
{
    if (m_surface && m_surface != surface) {
        m_surface->disconnect(this);
        layout()->removeWidget(m_surface);
        m_surface->hide();
        m_surface->deleteLater();
    }
    m_surface = surface;
    // Wired again even when it is the surface shown now, so a connection is never doubled.
    surface->disconnect(this);
    connect(surface, &CommandSurfaceView::commandChosen, this, &CommandSurfaceHost::commandChosen);
    connect(surface, &CommandSurfaceView::surfaceHeightChanged, this, &CommandSurfaceHost::surfaceHeightDidChange);
    if (m_keys)
        surface->applyKeys(*m_keys);
    if (m_context)
        surface->applyContext(*m_context);
    if (surface->parentWidget() != this) {
        surface->setParent(this);
        layout()->addWidget(surface);
    }
    if (!testAttribute(Qt::WA_Resized))
        resize(kDefaultWidth, height());
    surface->show();
    surfaceHeightDidChange();
}

void CommandSurfaceHost::surfaceHeightDidChange()
{
    if (!m_surface)
        return;
    const int height = m_surface->surfaceHeight();
    if (height == m_height)
        return;
    m_height = height;
    setFixedHeight(height);
    Q_EMIT accessoryHeightChanged(height);
}

}  // namespace qv::explorerapp

#include "moc_CommandSurfaceHost.cpp"
#include "moc_CommandSurfaceView.cpp"
