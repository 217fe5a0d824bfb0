#include "QuorvelleCore/Satellites/SatelliteDockPresence.h"

#include <QCoreApplication>
#include <QVariant>

namespace qv {

namespace {

constexpr const char* kProperty = "qvActivationPolicy";

}  // namespace

SatelliteDockPresence::ActivationPolicy SatelliteDockPresence::policy(bool keepsInDock)
{
    return keepsInDock ? ActivationPolicy::regular : ActivationPolicy::accessory;
}

SatelliteDockPresence::ActivationPolicy SatelliteDockPresence::current(const QCoreApplication& application)
{
    const QVariant v = application.property(kProperty);
    return v.isValid() ? ActivationPolicy(v.toInt()) : ActivationPolicy::regular;
}

bool SatelliteDockPresence::apply(bool keepsInDock, QCoreApplication& application)
{
    const ActivationPolicy wanted = policy(keepsInDock);
    if (current(application) == wanted)
        return false;
    application.setProperty(kProperty, int(wanted));
    return true;
}

}  // namespace qv
