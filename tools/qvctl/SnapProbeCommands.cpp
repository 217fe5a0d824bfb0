// qvctl snap title-bar X Y: the title-bar probe over the X11 window service, "true" or "false"; X Y in logical
// pixels (the service's scale is 1).

#include <cmath>

#include "Commands.h"
#include "Snap/TitleBarProbe.h"
#include "Verbs.h"
#include "WindowKitX11/X11WindowService.h"

namespace qvctl {

int snapTitleBar(const QStringList& args)
{
    constexpr double bound = 1'000'000;
    const auto x = finiteNumber(args.value(0), -bound, bound);
    const auto y = finiteNumber(args.value(1), -bound, bound);
    if (args.size() != 2 || !x || !y)
        return wrongLine();
    const auto service = qv::windowkit::X11WindowService::create(qv::windowkit::PixelScale(1.0));
    if (!service) {
        err(QStringLiteral("qvctl snap title-bar: no display"));
        return 1;
    }
    qv::snap::TitleBarProbe probe(*service);
    out(probe.isTitleBar(QPointF(*x, *y)) ? QStringLiteral("true") : QStringLiteral("false"));
    return 0;
}

namespace {

const Verb kSnapProbeVerbs[] = {
    {"title-bar", "X Y   the title-bar probe over the X11 window service: true or false", snapTitleBar},
};

}  // namespace

VerbTable snapProbeVerbs()
{
    return kSnapProbeVerbs;
}

}  // namespace qvctl
