#include "Agent/Permissions.h"

#include <QPointer>

#include "QuorvelleCore/Foundation/Log.h"
#include "WindowKit/WindowService.h"

namespace qv::agent {

namespace {
windowkit::WindowService* g_service = nullptr;
std::optional<Permissions::FullDiskAccess> g_fullDiskAccess;
}  // namespace

const std::optional<Permissions::FullDiskAccess>& Permissions::fullDiskAccess()
{
    return g_fullDiskAccess;
}

void Permissions::setFullDiskAccess(std::optional<FullDiskAccess> bridge)
{
    g_fullDiskAccess = std::move(bridge);
}

windowkit::WindowService* Permissions::service()
{
    return g_service;
}

void Permissions::setService(windowkit::WindowService* service)
{
    g_service = service;
}

bool Permissions::isAccessibilityTrusted()
{
    return g_service && g_service->isTrusted();
}

void Permissions::openSettings(const QString& pane)
{
    qCInfo(lcShell).noquote()
        << QStringLiteral("painel de ajustes do sistema pedido, sem equivalente aqui: %1").arg(pane);
}

}  // namespace qv::agent
