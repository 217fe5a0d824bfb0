#include "PhonesUI/PhonesPaneModel.h"

#include "QuorvelleCore/Foundation/L.h"

namespace qv::phones {

namespace {

const QString kUnknownSymbol = QStringLiteral("questionmark.circle");
const QString kGoodSymbol = QStringLiteral("checkmark.circle.fill");
const QString kWarningSymbol = QStringLiteral("exclamationmark.triangle.fill");

}  // namespace

PhonesPaneModel::StatePresentation PhonesPaneModel::presentation(HandsetProviderState state)
{
    switch (state) {
    case HandsetProviderState::enabled:
        return {QStringLiteral("phones.pane.state.on"), kGoodSymbol, ui::SystemColor::green};
    case HandsetProviderState::disabled:
        return {QStringLiteral("phones.pane.state.off"), kWarningSymbol, ui::SystemColor::yellow};
    case HandsetProviderState::unknown:
        break;
    }
    return {QStringLiteral("phones.pane.state.unknown"), kUnknownSymbol, ui::SystemColor::secondaryLabel};
}

PhonesPaneModel::StatePresentation PhonesPaneModel::volumesPresentation(bool confirmed, bool anyUnreadable)
{
    if (anyUnreadable)
        return {QStringLiteral("phones.pane.state.unreadable"), kWarningSymbol, ui::SystemColor::yellow};
    if (confirmed)
        return {QStringLiteral("phones.pane.state.granted"), kGoodSymbol, ui::SystemColor::green};
    return {QStringLiteral("phones.pane.state.unknown"), kUnknownSymbol, ui::SystemColor::secondaryLabel};
}

QString PhonesPaneModel::unreadableText(const QList<UnreadablePhone>& phones)
{
    QStringList lines;
    for (const UnreadablePhone& phone : phones)
        lines.append(L::string(QStringLiteral("phones.pane.volumes.unreadable"))
                         .arg(phone.name, L::string(messageKey(phone.problem))));
    return lines.join(u'\n');
}

PhonesPaneModel::StatePresentation PhonesPaneModel::presentation(NotificationPermission permission)
{
    switch (permission) {
    case NotificationPermission::granted:
        return {QStringLiteral("phones.pane.state.notificationsOn"), kGoodSymbol, ui::SystemColor::green};
    case NotificationPermission::denied:
        return {QStringLiteral("phones.pane.state.notificationsOff"), kWarningSymbol, ui::SystemColor::yellow};
    case NotificationPermission::notDetermined:
        break;
    }
    return {QStringLiteral("phones.pane.state.notificationsNotAsked"), kUnknownSymbol, ui::SystemColor::secondaryLabel};
}

PhonesPaneModel::PhonesPaneModel(HandsetProviderState extensionState, bool removableVolumesConfirmed,
                                 NotificationPermission notificationPermission, QObject* parent)
    : QObject(parent), m_extensionState(extensionState), m_removableVolumesConfirmed(removableVolumesConfirmed),
      m_notificationPermission(notificationPermission)
{
}

PhonesPaneModel::~PhonesPaneModel() = default;

void PhonesPaneModel::setExtensionState(HandsetProviderState state)
{
    if (state == m_extensionState)
        return;
    m_extensionState = state;
    Q_EMIT extensionStateChanged(state);
}

void PhonesPaneModel::setRemovableVolumesConfirmed(bool confirmed)
{
    if (confirmed == m_removableVolumesConfirmed)
        return;
    m_removableVolumesConfirmed = confirmed;
    Q_EMIT removableVolumesConfirmedChanged(confirmed);
}

void PhonesPaneModel::setNotificationPermission(NotificationPermission permission)
{
    if (permission == m_notificationPermission)
        return;
    m_notificationPermission = permission;
    Q_EMIT notificationPermissionChanged(permission);
}

void PhonesPaneModel::setUnreadablePhones(const QList<UnreadablePhone>& phones)
{
    if (phones == m_unreadablePhones)
        return;
    m_unreadablePhones = phones;
    Q_EMIT unreadablePhonesChanged();
}

void PhonesPaneModel::setModule(QObject* module, std::function<void()> refresh)
{
    m_module = module;
    m_refresh = std::move(refresh);
}

void PhonesPaneModel::refreshModule()
{
    if (m_module && m_refresh)
        m_refresh();
}

}  // namespace qv::phones

#include "moc_PhonesPaneModel.cpp"
