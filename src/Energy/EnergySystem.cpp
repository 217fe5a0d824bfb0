#include "Energy/EnergySystem.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include "Energy/SocketPowerHelperClient.h"
#include "Energy/SystemdPowerHelperRegistrar.h"
#include "PowerHelperCore/PowerHelperInterface.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Satellites/BundleVersion.h"
#include "QuorvelleCore/System/ClamshellStatus.h"
#include "QuorvelleCoreUI/ApplicationActivation.h"

namespace qv::energy::EnergySystem {

namespace {

QPushButton* namedButton(QMessageBox& box, const char* key, QMessageBox::ButtonRole role)
{
    const QString text = L::string(QString::fromLatin1(key));
    QPushButton* button = box.addButton(text, role);
    button->setObjectName(QString::fromLatin1(key));
    button->setAccessibleName(text);
    return button;
}

/// Runs a question of the agent, raised and activated, and tells whether `yes` was chosen.
bool ask(QMessageBox::Icon icon, const char* id, const char* title, const char* message, const char* yesKey,
         const char* noKey, bool yesIsDefault)
{
    QMessageBox box;
    box.setIcon(icon);
    box.setObjectName(QString::fromLatin1(id));
    box.setText(L::string(QString::fromLatin1(title)));
    box.setAccessibleName(box.text());
    box.setInformativeText(L::string(QString::fromLatin1(message)));
    QPushButton* yes = namedButton(box, yesKey, QMessageBox::AcceptRole);
    QPushButton* no = namedButton(box, noKey, QMessageBox::RejectRole);
    box.setDefaultButton(yesIsDefault ? yes : no);
    box.setEscapeButton(no);
    box.show();
    box.raise();
    box.activateWindow();
    box.exec();
    return box.clickedButton() == yes;
}

}  // namespace

bool confirmBattery()
{
    return ask(QMessageBox::Warning, "energy.battery.confirm", "energy.battery.confirm.title",
               "energy.battery.confirm.message", "energy.battery.confirm.enable", "energy.battery.confirm.cancel",
               false);
}

bool confirmConsent()
{
    return ask(QMessageBox::Information, "energy.consent", "energy.consent.title", "energy.consent.message",
               "energy.consent.continue", "energy.consent.cancel", true);
}

bool currentUserIsAdmin()
{
    const uid_t uid = ::getuid();
    const passwd* entry = ::getpwuid(uid);
    if (!entry || !entry->pw_name || entry->pw_name[0] == '\0')
        return true;
    gid_t groups[256];
    int count = 256;
    if (::getgrouplist(entry->pw_name, ::getgid(), groups, &count) < 0)
        return true;
    if (uid == 0)
        return true;
    for (const char* name : {"sudo", "wheel", "admin"}) {
        const group* g = ::getgrnam(name);
        if (!g)
            continue;
        for (int i = 0; i < count && i < 256; ++i) {
            if (groups[i] == g->gr_gid)
                return true;
        }
    }
    return false;
}

bool hasActiveExternalDisplay()
{
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QString name = screen->name();
        if (!name.startsWith(QLatin1String("eDP")) && !name.startsWith(QLatin1String("LVDS"))
            && !name.startsWith(QLatin1String("DSI")))
            return true;
    }
    return false;
}

std::optional<bool> lidClosed()
{
    return ClamshellStatus::current().isClosed;
}

EnergyModule::ActivationSource applicationActivation()
{
    return &onApplicationBecameActive;
}

std::shared_ptr<EnergyModule> makeModule(SettingsStore& settings)
{
    const QString socket = QString::fromUtf8(powerhelper::PowerHelperInterface::socketPath.data(),
                                             qsizetype(powerhelper::PowerHelperInterface::socketPath.size()));
    EnergyModule::Environment e{
        settings,
        std::make_unique<SystemdPowerHelperRegistrar>(),
        std::make_unique<SocketPowerHelperClient>(SocketPowerHelperClient::socketConnector(socket, 0)),
        BundleVersion::current().build,
        &currentUserIsAdmin,
        applicationActivation(),
        &confirmBattery,
        &confirmConsent,
        std::chrono::seconds(1),
        &lidClosed,
        &hasActiveExternalDisplay,
        nullptr,
    };
    return std::make_shared<EnergyModule>(std::move(e));
}

}  // namespace qv::energy::EnergySystem
