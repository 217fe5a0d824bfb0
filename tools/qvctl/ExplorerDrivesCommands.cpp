// qvctl explorer drives-layout and eject: the drives page's grid and the ejection of a volume.
//
//   qvctl explorer drives-layout --width W --items N [--visible-height H]
//                                 "columns C", "header X Y W H", one "tile I X Y W H" per item, then "height H"
//   qvctl explorer eject MOUNTPOINT   unmounts and ejects the volume as a window does, by the window's rule first
//                                 (UDisks2's facts, else the kernel's): "ok", "failed", "inUse" or
//                                 "inUse: NAME, NAME", or "refused" with the reason on stderr for the boot volume,
//                                 a folder that is not a volume's root and a volume that is not ejectable,
//                                 removable, remote or external (exit 1 unless ok); holders are named through the
//                                 display of the environment, nobody without one
// The mount point is taken as the bytes given on the command line, whatever their encoding.
// Bad arguments: a message and exit 2.

#include <QCoro/QCoroTask>
#include <QFile>

#include "Commands.h"
#include "ExplorerApp/DrivesLayout.h"
#include "ExplorerApp/VolumeEjector.h"
#include "ExplorerCore/VolumeEject.h"
#include "Platform/FileNameCodec.h"
#include "Verbs.h"
#include "WindowKitX11/X11WindowService.h"

namespace qvctl {

namespace {

QString drivesRectText(const QRect& r)
{
    return QStringLiteral("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

int drivesLayout(const QStringList& args)
{
    std::optional<int> width, items;
    int visibleHeight = 0;
    if (args.size() % 2 != 0)
        return wrongLine();
    for (qsizetype i = 0; i + 1 < args.size(); i += 2) {
        const QString& value = args[i + 1];
        if (args[i] == u"--width" && !width)
            width = int(integerArgument(value, 0, qv::explorerapp::DrivesLayout::maxWidth, "width"));
        else if (args[i] == u"--items" && !items)
            items = int(integerArgument(value, 0, qv::explorerapp::DrivesLayout::maxItems, "item count"));
        else if (args[i] == u"--visible-height")
            visibleHeight = int(integerArgument(value, 0, qv::explorerapp::DrivesLayout::maxWidth, "visible height"));
        else
            return wrongLine();
    }
    if (!width || !items)
        return wrongLine();
    const auto layout = qv::explorerapp::DrivesLayout::compute(*width, *items, visibleHeight);
    out(QStringLiteral("columns %1").arg(layout.columns));
    out(QStringLiteral("header ") + drivesRectText(layout.header));
    for (qsizetype i = 0; i < layout.tiles.size(); ++i)
        out(QStringLiteral("tile %1 ").arg(i) + drivesRectText(layout.tiles[i]));
    out(QStringLiteral("height %1").arg(layout.contentHeight));
    return 0;
}

/// The last argument as the command line's own bytes: Qt's decoding would turn a byte that is not UTF-8 into
/// U+FFFD and name another folder.
QString drivesEjectPathBytes(const QString& decoded)
{
    QFile cmdline(QStringLiteral("/proc/self/cmdline"));
    if (!cmdline.open(QIODevice::ReadOnly))
        return decoded;
    QList<QByteArray> raw = cmdline.readAll().split('\0');
    if (!raw.isEmpty() && raw.last().isEmpty())
        raw.removeLast();
    if (raw.isEmpty())
        return decoded;
    const QString own = qv::FileNameCodec::decode(raw.last());
    return qv::FileNameCodec::displayed(own) == decoded || own == decoded ? own : decoded;
}

int drivesEject(const QStringList& args)
{
    if (args.size() != 1 || args[0].isEmpty())
        return wrongLine();
    const QString path = drivesEjectPathBytes(args[0]);
    using qv::explorer::VolumeEject;
    using qv::explorerapp::VolumeEjector;
    VolumeEjector::Services services;
    // The window's rule, over the same facts.
    const auto traits = VolumeEject::traits(
        path,
        VolumeEject::systemSources(std::make_shared<qv::explorer::UDisksVolumeFacts>(
            std::make_shared<qv::platform::UDisks2Client>(), std::make_shared<qv::explorer::SysfsVolumeFacts>())));
    if (!traits) {
        out(qv::explorerapp::ejectResultText(qv::explorerapp::EjectFailure::failed()));
        return 1;
    }
    if (!VolumeEject::isEjectable(*traits)) {
        const QString shown = qv::FileNameCodec::displayed(path);
        err(QStringLiteral("qvctl explorer eject: ")
            + (traits->isBootVolume    ? QStringLiteral("%1 is the boot volume, which is never ejected").arg(shown)
               : !traits->isVolumeRoot ? QStringLiteral("%1 is not the root of a volume").arg(shown)
                                       : QStringLiteral("%1 is an internal disk, which is never ejected").arg(shown)));
        out(QStringLiteral("refused"));
        return 1;
    }
    // The display is asked only when the volume is busy.
    services.windows = []() -> QList<qv::windowkit::WindowInfo> {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            return {};
        const auto windows = qv::windowkit::X11WindowService::create(qv::windowkit::PixelScale(1.0));
        return windows ? windows->windows() : QList<qv::windowkit::WindowInfo>();
    };
    const auto result = QCoro::waitFor(VolumeEjector::eject(path, traits->isLocal, services));
    out(qv::explorerapp::ejectResultText(result));
    return result ? 1 : 0;
}

const Verb kExplorerDrivesVerbs[] = {
    {"drives-layout",
     "--width W --items N [--visible-height H]   \"columns C\", \"header X Y W H\", one \"tile I X Y W H\" per item, "
     "\"height H\"",
     drivesLayout},
    {"eject",
     "MOUNTPOINT   unmounts and ejects what a window may: \"ok\", \"failed\", \"inUse\", \"inUse: NAME, NAME\" or "
     "\"refused\" (exit 1 unless ok)",
     drivesEject},
};

}  // namespace

VerbTable explorerDrivesVerbs()
{
    return kExplorerDrivesVerbs;
}

}  // namespace qvctl
