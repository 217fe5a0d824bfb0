#include <QJsonObject>

#include "Commands.h"
#include "QuorvelleCore/Foundation/Json.h"
#include "QuorvelleCore/Satellites/SatelliteDescriptor.h"
#include "QuorvelleCore/Satellites/SatelliteInstaller.h"

namespace qvctl {

namespace {

QString kindText(qv::SatelliteInstallError::Kind kind)
{
    using K = qv::SatelliteInstallError::Kind;
    switch (kind) {
    case K::embeddedCopyMissing:
        return QStringLiteral("embeddedCopyMissing");
    case K::installFailed:
        return QStringLiteral("installFailed");
    case K::removalFailed:
        return QStringLiteral("removalFailed");
    case K::stillRunning:
        return QStringLiteral("stillRunning");
    case K::launchFailed:
        return QStringLiteral("launchFailed");
    }
    return {};
}

QString planText(const qv::InstallPlan& plan)
{
    switch (plan.kind) {
    case qv::InstallPlan::Kind::install:
        return QStringLiteral("install ") + plan.location;
    case qv::InstallPlan::Kind::update:
        return QStringLiteral("update ") + plan.location;
    case qv::InstallPlan::Kind::alreadyCurrent:
        return QStringLiteral("alreadyCurrent ") + plan.location;
    }
    return {};
}

}  // namespace

// satellite plan|install|installed JSON, JSON = {"app": "explorer"|"notes"|"paint", "embeddedRoot": DIR,
// "systemRoot": DIR, "userRoot": DIR, "applicationsFolder": DIR}.
// Output: plan "install|update|alreadyCurrent PATH"; install "installed"; installed "PATH VERSION" or "none";
// a failure prints "<error kind> <name>" and exits 1.
int satellite(const QStringList& args)
{
    if (args.size() != 2) {
        err(QStringLiteral("usage: qvctl satellite plan|install|installed JSON"));
        return 2;
    }
    const auto parsed = qv::json::parse(args[1].toUtf8());
    if (!parsed || !parsed->isObject()) {
        err(QStringLiteral("satellite: JSON object expected"));
        return 2;
    }
    const QJsonObject o = parsed->toObject();
    const QString app = o.value(QLatin1String("app")).toString();
    const qv::SatelliteDescriptor* d = app == QLatin1String("explorer") ? &qv::SatelliteDescriptor::explorer()
                                       : app == QLatin1String("notes")  ? &qv::SatelliteDescriptor::notes()
                                       : app == QLatin1String("paint")  ? &qv::SatelliteDescriptor::paint()
                                                                        : nullptr;
    if (!d) {
        err(QStringLiteral("satellite: unknown app '%1'").arg(app));
        return 2;
    }
    const qv::SatelliteLocations l{
        o.value(QLatin1String("embeddedRoot")).toString(), o.value(QLatin1String("systemRoot")).toString(),
        o.value(QLatin1String("userRoot")).toString(), o.value(QLatin1String("applicationsFolder")).toString()};
    if (args[0] == QLatin1String("plan")) {
        const auto plan = qv::SatelliteInstaller::currentPlan(*d, l);
        if (!plan) {
            out(kindText(plan.error().kind) + u' ' + plan.error().name);
            return 1;
        }
        out(planText(*plan));
        return 0;
    }
    if (args[0] == QLatin1String("install")) {
        const auto installed = qv::SatelliteInstaller::performInstall(*d, l);
        if (!installed) {
            out(kindText(installed.error().kind) + u' ' + installed.error().name);
            return 1;
        }
        out(QStringLiteral("installed"));
        return 0;
    }
    if (args[0] == QLatin1String("installed")) {
        const auto copy = qv::SatelliteInstaller::installedCopy(*d, l);
        out(copy ? copy->location + u' ' + copy->version.version : QStringLiteral("none"));
        return 0;
    }
    err(QStringLiteral("usage: qvctl satellite plan|install|installed JSON"));
    return 2;
}

}  // namespace qvctl
