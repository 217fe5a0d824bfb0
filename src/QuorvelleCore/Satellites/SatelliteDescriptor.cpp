#include "QuorvelleCore/Satellites/SatelliteDescriptor.h"

namespace qv {

const SatelliteDescriptor& SatelliteDescriptor::explorer()
{
    static const SatelliteDescriptor d{
        QStringLiteral("app.quorvelle.explorer"), QStringLiteral("Quorvelle Explorer"), true, {}, std::nullopt};
    return d;
}

const SatelliteDescriptor& SatelliteDescriptor::notes()
{
    static const SatelliteDescriptor d{QStringLiteral("app.quorvelle.notes"),
                                       QStringLiteral("Quorvelle Notes"),
                                       false,
                                       {QStringLiteral("text/plain")},
                                       std::nullopt};
    return d;
}

const SatelliteDescriptor& SatelliteDescriptor::paint()
{
    static const SatelliteDescriptor d{
        QStringLiteral("app.quorvelle.paint"),
        QStringLiteral("Quorvelle Paint"),
        false,
        {QStringLiteral("image/png"), QStringLiteral("image/jpeg"), QStringLiteral("image/bmp")},
        std::nullopt};
    return d;
}

}  // namespace qv
