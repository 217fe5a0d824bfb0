// qvctl clipboard watch | snapshot | image-size | classify: the capture of copies from the X11 clipboard.
//
//   watch [--excluded IDS] [--ignore-remote] [--cap BYTES] [--interval MS] [--inactivity MS] [--overall MS]
//       the watcher over the system reader, until killed. First "{"watching":COUNT}", then one line per captured
//       item: {"kind","key","preview","bytes","source","imageSize"} (source: the bundle id, else null; imageSize
//       [w,h] for images). IDS: bundle ids separated by commas.
//   snapshot [--cap BYTES] [--inactivity MS] [--overall MS]
//       one read: {"changeCount","types","bytes":{"string","rtf","image","files"},"imageSize","source",
//       "sourceName","ownerPid","owner","concealed","tooLarge":[{"kind","receivedBytes","limitBytes","digest"}],
//       "receivedBytes"}; absent representations are left out of "bytes".
//   image-size FILE      "[w,h]" in points, or "none"
//   classify SNAPSHOT.json [--excluded IDS] [--ignore-remote]
//       {"isHeavy":B,"item":{"kind","key"}} or {"isHeavy":B,"item":"skipped"}; the snapshot in PasteboardSnapshot's
//       JSON form.
//   write ITEM [--plain]
//       puts the item on the clipboard through the system writer, prints the change count and serves the clipboard
//       until another owner takes it (or at once when the write left it empty) or until killed.
//   paste [--delay S] [--modifier-wait MS]
//       sends the paste shortcut to the active window: "sent" or "not sent", then "waiting MASK" while modifiers
//       (X masks) are held, "posted" once the keys went up, or "dropped" when they stayed held too long; exits
//       when the shortcut was posted or dropped (a shortcut dropped for another active window prints nothing).
//   panel --items ITEMS [--near X,Y] [--remembered X,Y] [--hotkey KEY,MODIFIERS] [--drag-format png|jpeg]
//       shows the history panel with those items (bottom-up coordinates; near defaults to the pointer), prints
//       {"window": ID, "geometry": [x, y, w, h]} (Qt's top-down geometry), then {"rows": [[x, y, w, h]...]} (the
//       listed rows on the screen, top-down), then one line per signal until killed or terminated (SIGTERM removes
//       the folder of dragged images' files first):
//       {"choose": KEY, "plain": B}, {"chooseMany": [KEY...], "plain": B}, {"singleClick": KEY}, {"copy": [KEY...]},
//       {"revealFiles": [URL...]}, {"togglePin": KEY}, {"remove": KEY}, {"move": [x, y]}, {"resetPosition": true},
//       {"hotkey": true}, where KEY is the item's content key. KEY and MODIFIERS are the suite's numbers.
//   encode FILE --as png|jpeg --out OUT
//       writes the bytes a dragged image's file holds in that format to OUT, or prints "none" and exits 1.
//   free-name PATH      the path a dragged image's file takes for a proposed PATH

#include <thread>

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QSaveFile>
#include <QTimer>

#include <QCursor>
#include <QScreen>

#include "Clipboard/PasteboardWatcher.h"
#include "ClipboardX11/ClipboardPanel.h"
#include "ClipboardX11/DraggedImageFile.h"
#include "ClipboardX11/ImageHeader.h"
#include "ClipboardX11/OwnerSource.h"
#include "ClipboardX11/SystemPasteboardReader.h"
#include "ClipboardX11/SystemPasteboardWriter.h"
#include "ClipboardX11/X11PasteKeys.h"
#include "Commands.h"
#include "Platform/TerminationSignals.h"
#include "QuorvelleCore/Foundation/JsonOrder.h"
#include "Verbs.h"
#include "WindowKit/CoordinateSpace.h"
#include "WindowKitX11/X11WindowService.h"

namespace qvctl {

namespace {

using namespace qv::clipboard;
using qv::windowkit::X11WindowService;

constexpr qint64 kMaxImageFile = 1ll << 30;

struct Flags {
    CaptureRules rules;
    std::optional<qint64> cap;
    std::optional<qint64> interval;
    std::optional<qint64> inactivity;
    std::optional<qint64> overall;
    QStringList positional;
    bool ok = true;
};

std::optional<qint64> clipboardX11BoundedNumber(const QString& text, qint64 low, qint64 high)
{
    const auto n = wholeNumber(text, low, high);
    if (!n)
        return std::nullopt;
    return n;
}

Flags parseFlags(const QStringList& args)
{
    Flags f;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        const auto number = [&](std::optional<qint64>& into, qint64 low, qint64 high) {
            into = i + 1 < args.size() ? clipboardX11BoundedNumber(args[++i], low, high) : std::nullopt;
            if (!into) {
                err(QStringLiteral("qvctl clipboard: %1 needs a number from %2 to %3").arg(a).arg(low).arg(high));
                f.ok = false;
            }
        };
        if (a == u"--excluded" && i + 1 < args.size()) {
            for (const QString& id : args[++i].split(u',', Qt::SkipEmptyParts))
                f.rules.excludedBundleIDs.insert(id);
        } else if (a == u"--ignore-remote") {
            f.rules.ignoresRemoteItems = true;
        } else if (a == u"--cap") {
            number(f.cap, 1, qint64(1) << 40);
        } else if (a == u"--interval") {
            number(f.interval, 1, 60'000);
        } else if (a == u"--inactivity") {
            number(f.inactivity, 1, 600'000);
        } else if (a == u"--overall") {
            number(f.overall, 1, 600'000);
        } else if (a.startsWith(u"--")) {
            err(QStringLiteral("qvctl clipboard: unknown option ") + a);
            f.ok = false;
        } else {
            f.positional.append(a);
        }
    }
    return f;
}

QJsonValue sizeJson(const std::optional<ImageSize>& size)
{
    return size ? QJsonValue(QJsonArray{size->width, size->height}) : QJsonValue();
}

QJsonValue optionalJson(const std::optional<QString>& s)
{
    return s ? QJsonValue(*s) : QJsonValue();
}

std::shared_ptr<SystemPasteboardReader> startReader(X11WindowService& service, const Flags& f)
{
    auto options = SystemPasteboardReader::defaultOptions();
    if (f.cap)
        options.byteCap = *f.cap;
    if (f.inactivity)
        options.inactivityTimeout = std::chrono::milliseconds(*f.inactivity);
    if (f.overall)
        options.overallTimeout = std::chrono::milliseconds(*f.overall);
    auto reader = SystemPasteboardReader::start(ownerSource(service), options);
    if (!reader) {
        err(QStringLiteral("qvctl clipboard: ") + reader.error());
        return nullptr;
    }
    return *reader;
}

int watch(const Flags& f)
{
    const auto service = X11WindowService::create(qv::windowkit::PixelScale(1.0));
    if (!service) {
        err(QStringLiteral("qvctl clipboard: no X display can be reached"));
        return 1;
    }
    const auto reader = startReader(*service, f);
    if (!reader)
        return 1;
    PasteboardWatcher watcher(reader, std::chrono::milliseconds(f.interval.value_or(100)),
                              [] { return QDateTime::currentDateTimeUtc(); });
    watcher.setRules(f.rules);
    QObject::connect(&watcher, &PasteboardWatcher::captured, [](const ClipboardItem& item) {
        const auto* image = std::get_if<payload::Image>(&item.payload());
        printJson(qv::json::orderedObject({
            {QStringLiteral("kind"), qv::rawString(item.kind())},
            {QStringLiteral("key"), item.contentKey()},
            {QStringLiteral("preview"), item.rowPreview()},
            {QStringLiteral("bytes"), double(item.byteSize())},
            {QStringLiteral("source"), optionalJson(item.sourceBundleID())},
            {QStringLiteral("imageSize"), image ? sizeJson(image->size) : QJsonValue()},
        }));
    });
    watcher.start();
    printJson(QJsonObject{{QStringLiteral("watching"), double(reader->changeCount())}});
    return QCoreApplication::exec();
}

int snapshot(const Flags& f)
{
    const auto service = X11WindowService::create(qv::windowkit::PixelScale(1.0));
    if (!service) {
        err(QStringLiteral("qvctl clipboard: no X display can be reached"));
        return 1;
    }
    const auto reader = startReader(*service, f);
    if (!reader)
        return 1;
    // The synchronous read never runs on the main thread, which answers the source lookup meanwhile.
    PasteboardSnapshot s;
    QEventLoop loop;
    std::thread worker([&] {
        s = reader->snapshot();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    QList<std::pair<QString, QJsonValue>> bytes;
    if (s.string)
        bytes.append({QStringLiteral("string"), double(s.string->toUtf8().size())});
    if (s.rtf)
        bytes.append({QStringLiteral("rtf"), double(s.rtf->size())});
    if (s.imageData)
        bytes.append({QStringLiteral("image"), double(s.imageData->size())});
    if (!s.fileURLs.isEmpty())
        bytes.append({QStringLiteral("files"), double(s.fileURLs.size())});
    QJsonArray refused;
    for (const auto& r : s.tooLarge)
        refused.append(qv::json::orderedObject({{QStringLiteral("kind"), qv::rawString(r.kind)},
                                                {QStringLiteral("receivedBytes"), double(r.receivedBytes)},
                                                {QStringLiteral("limitBytes"), double(r.limitBytes)},
                                                {QStringLiteral("digest"), r.digest}}));
    printJson(qv::json::orderedObject({
        {QStringLiteral("changeCount"), double(s.changeCount)},
        {QStringLiteral("types"), QJsonArray::fromStringList(s.types)},
        {QStringLiteral("bytes"), qv::json::orderedObject(bytes)},
        {QStringLiteral("imageSize"), sizeJson(s.imageSize)},
        {QStringLiteral("source"), optionalJson(s.sourceBundleID)},
        {QStringLiteral("sourceName"), optionalJson(s.sourceName)},
        {QStringLiteral("ownerPid"), s.ownerPid ? QJsonValue(double(*s.ownerPid)) : QJsonValue()},
        {QStringLiteral("owner"), QJsonArray::fromStringList(s.ownerBundleIDs)},
        {QStringLiteral("concealed"), PasteboardWatcher::isConcealed(s)},
        {QStringLiteral("tooLarge"), refused},
        {QStringLiteral("receivedBytes"), double(reader->receivedBytes())},
    }));
    return 0;
}

int imageSize(const Flags& f)
{
    if (f.positional.size() != 1) {
        err(QStringLiteral("qvctl clipboard: image-size FILE"));
        return 2;
    }
    QFile file(f.positional[0]);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxImageFile) {
        err(QStringLiteral("qvctl clipboard: cannot read ") + f.positional[0]);
        return 1;
    }
    const auto size = ImageHeader::pointSize(file.read(kMaxImageFile));
    if (!size)
        out(QStringLiteral("none"));
    else
        printJson(sizeJson(size));
    return 0;
}

int classify(const Flags& f)
{
    if (f.positional.size() != 1) {
        err(QStringLiteral("qvctl clipboard: classify SNAPSHOT.json"));
        return 2;
    }
    const auto json = readJsonFile(QStringLiteral("clipboard"), f.positional[0]);
    if (!json)
        return 2;
    const auto snapshot = PasteboardSnapshot::fromJson(*json);
    if (!snapshot) {
        err(QStringLiteral("qvctl clipboard: ") + snapshot.error().description);
        return 2;
    }
    const auto item = PasteboardWatcher::item(*snapshot, f.rules, QDateTime::currentDateTimeUtc());
    printJson(qv::json::orderedObject({
        {QStringLiteral("isHeavy"), PasteboardWatcher::isHeavy(*snapshot)},
        {QStringLiteral("item"),
         item ? QJsonValue(qv::json::orderedObject(
             {{QStringLiteral("kind"), qv::rawString(item->kind())}, {QStringLiteral("key"), item->contentKey()}}))
              : QJsonValue(QStringLiteral("skipped"))},
    }));
    return 0;
}

int write(const QStringList& args)
{
    QStringList rest = args;
    const bool plain = rest.removeAll(QStringLiteral("--plain")) > 0;
    if (rest.size() != 1) {
        err(QStringLiteral("qvctl clipboard: write ITEM [--plain]"));
        return 2;
    }
    const auto item = clipboardItemArgument(rest[0]);
    if (!item)
        return 2;
    auto reader = SystemPasteboardReader::start({});
    if (!reader) {
        err(QStringLiteral("qvctl clipboard: ") + reader.error());
        return 1;
    }
    SystemPasteboardWriter writer([reader = *reader] { return reader->changeCount(); });
    const qint64 count = writer.write(*item, plain);
    printJson(double(count));
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard->ownsClipboard())
        return 0;
    QObject::connect(clipboard, &QClipboard::changed, clipboard, [clipboard](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard && !clipboard->ownsClipboard())
            QCoreApplication::quit();
    });
    return QCoreApplication::exec();
}

int paste(const QStringList& args)
{
    double delay = 0.15;
    std::chrono::milliseconds modifierWait = X11PasteKeys::defaultModifierWait;
    for (qsizetype i = 0; i < args.size(); ++i) {
        std::optional<qint64> n;
        if (args[i] == u"--delay" && i + 1 < args.size()) {
            bool ok = false;
            delay = args[++i].toDouble(&ok);
            if (!ok || !(delay >= 0 && delay <= 60)) {
                err(QStringLiteral("qvctl clipboard: --delay needs seconds from 0 to 60"));
                return 2;
            }
        } else if (args[i] == u"--modifier-wait" && i + 1 < args.size()
                   && (n = clipboardX11BoundedNumber(args[++i], 0, 600'000))) {
            modifierWait = std::chrono::milliseconds(*n);
        } else {
            err(QStringLiteral("qvctl clipboard: paste [--delay S] [--modifier-wait MS]"));
            return 2;
        }
    }
    const auto service = X11WindowService::create(qv::windowkit::PixelScale(1.0));
    auto keys = X11PasteKeys::open();
    if (!service || !keys) {
        if (!keys)
            err(QStringLiteral("qvctl clipboard: ") + keys.error());
        out(QStringLiteral("not sent"));
        return 0;
    }
    auto* window = service.get();
    const auto keystroke = X11PasteKeys::keystroke(
        delay, *keys, [window] { return window->isTrusted(); },
        [window]() -> std::optional<CGEventKeystroke::Frontmost> {
            const auto focused = window->focusedWindow();
            if (!focused)
                return std::nullopt;
            return CGEventKeystroke::Frontmost{focused->handle.id.value_or(0), qint64(focused->handle.ownerPID)};
        },
        modifierWait);
    X11PasteKeys* k = keys->get();
    QObject::connect(k, &X11PasteKeys::waitingForModifiers, k,
                     [](quint16 held) { out(QStringLiteral("waiting %1").arg(held)); });
    QObject::connect(k, &X11PasteKeys::modifierWaitExpired, k, [] {
        out(QStringLiteral("dropped"));
        QCoreApplication::quit();
    });
    QObject::connect(k, &X11PasteKeys::shortcutPosted, k, [] {
        out(QStringLiteral("posted"));
        QCoreApplication::quit();
    });
    if (!keystroke->sendPasteShortcut()) {
        out(QStringLiteral("not sent"));
        return 0;
    }
    out(QStringLiteral("sent"));
    // A shortcut dropped because another window became active says nothing: give up after its time.
    QTimer::singleShot(std::chrono::milliseconds(qint64(delay * 1000)) + modifierWait + std::chrono::seconds(1), k,
                       [] { QCoreApplication::quit(); });
    return QCoreApplication::exec();
}

std::optional<QPointF> pointOption(const QString& text)
{
    const QStringList parts = text.split(u',');
    if (parts.size() != 2)
        return std::nullopt;
    bool okX = false;
    bool okY = false;
    const double x = parts[0].toDouble(&okX);
    const double y = parts[1].toDouble(&okY);
    if (!okX || !okY || !std::isfinite(x) || !std::isfinite(y) || std::abs(x) > 1e6 || std::abs(y) > 1e6)
        return std::nullopt;
    return QPointF(x, y);
}

QJsonArray keysOf(const QList<ClipboardItem>& items)
{
    QJsonArray keys;
    for (const ClipboardItem& item : items)
        keys.append(item.contentKey());
    return keys;
}

int showPanel(const QStringList& args)
{
    std::optional<QList<ClipboardItem>> items;
    std::optional<QPointF> near;
    std::optional<QPointF> remembered;
    std::optional<qv::HotkeyBinding> hotkey;
    DragImageFormat dragFormat = DragImageFormat::png;
    const QString usage =
        QStringLiteral("qvctl clipboard: panel --items ITEMS [--near X,Y] [--remembered X,Y] [--hotkey KEY,MODIFIERS] "
                       "[--drag-format png|jpeg]");
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString value = i + 1 < args.size() ? args[i + 1] : QString();
        if (args[i] == u"--items" && i + 1 < args.size()) {
            items = clipboardItemsArgument(value);
            if (!items)
                return 2;
        } else if (args[i] == u"--near" && (near = pointOption(value))) {
        } else if (args[i] == u"--remembered" && (remembered = pointOption(value))) {
        } else if (args[i] == u"--hotkey" && i + 1 < args.size()) {
            const QStringList parts = value.split(u',');
            const auto key = parts.size() == 2 ? clipboardX11BoundedNumber(parts[0], 0, 0xFFFF) : std::nullopt;
            const auto modifiers = parts.size() == 2 ? clipboardX11BoundedNumber(parts[1], 0, 255) : std::nullopt;
            const auto code = key ? qv::enumFromRaw<qv::KeyCode>(quint16(*key)) : std::nullopt;
            if (!code || !modifiers) {
                err(usage);
                return 2;
            }
            hotkey = qv::HotkeyBinding{*code, qv::ModifierCombo(quint8(*modifiers))};
        } else if (args[i] == u"--drag-format" && i + 1 < args.size()) {
            const auto format = qv::enumFromString<DragImageFormat>(value);
            if (!format) {
                err(usage);
                return 2;
            }
            dragFormat = *format;
        } else {
            err(usage);
            return 2;
        }
        ++i;
    }
    if (!items) {
        err(usage);
        return 2;
    }
    ClipboardPanel panel;
    panel.setHotkey(hotkey);
    panel.setDragImageFormat(dragFormat);
    // The panel is destroyed on the way out, and its dragged images' folder with it.
    qv::platform::TerminationSignals::routeToTerminate([] { QCoreApplication::quit(); });
    const auto line = [](const QJsonObject& o) { printJson(o); };
    QObject::connect(&panel, &ClipboardPanel::chosen, &panel, [line](const ClipboardItem& item, bool plain) {
        line({{QStringLiteral("choose"), item.contentKey()}, {QStringLiteral("plain"), plain}});
    });
    QObject::connect(&panel, &ClipboardPanel::chosenMany, &panel,
                     [line](const QList<ClipboardItem>& chosen, bool plain) {
                         line({{QStringLiteral("chooseMany"), keysOf(chosen)}, {QStringLiteral("plain"), plain}});
                     });
    QObject::connect(&panel, &ClipboardPanel::singleClicked, &panel, [line](const ClipboardItem& item) {
        line({{QStringLiteral("singleClick"), item.contentKey()}});
    });
    QObject::connect(&panel, &ClipboardPanel::copyRequested, &panel, [line](const QList<ClipboardItem>& copied) {
        line({{QStringLiteral("copy"), keysOf(copied)}});
    });
    QObject::connect(&panel, &ClipboardPanel::revealFilesRequested, &panel, [line](const QList<QUrl>& urls) {
        QJsonArray list;
        for (const QUrl& url : urls)
            list.append(url.toString());
        line({{QStringLiteral("revealFiles"), list}});
    });
    const auto keyOf = [&panel, all = *items](const QUuid& id) {
        for (const ClipboardItem& item : all)
            if (item.id() == id)
                return item.contentKey();
        return QString();
    };
    QObject::connect(&panel, &ClipboardPanel::togglePinRequested, &panel, [line, keyOf](const QUuid& id) {
        line({{QStringLiteral("togglePin"), keyOf(id)}});
    });
    QObject::connect(&panel, &ClipboardPanel::removeRequested, &panel, [line, keyOf](const QUuid& id) {
        line({{QStringLiteral("remove"), keyOf(id)}});
    });
    QObject::connect(&panel, &ClipboardPanel::moved, &panel, [line](QPointF topLeft) {
        line({{QStringLiteral("move"), QJsonArray{topLeft.x(), topLeft.y()}}});
    });
    QObject::connect(&panel, &ClipboardPanel::resetPositionRequested, &panel, [line] {
        line({{QStringLiteral("resetPosition"), true}});
    });
    QObject::connect(&panel, &ClipboardPanel::hotkeyPressed, &panel, [line] {
        line({{QStringLiteral("hotkey"), true}});
    });
    if (!near) {
        const qreal height =
            QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry().height() : 0;
        near = qv::windowkit::CoordinateSpace::toAppKit(QPointF(QCursor::pos()), height);
    }
    panel.reload(*items);
    panel.show(*near, remembered);
    const QRect g = panel.geometry();
    printJson(qv::json::orderedObject({{QStringLiteral("window"), double(panel.winId())},
                                       {QStringLiteral("geometry"), QJsonArray{g.x(), g.y(), g.width(), g.height()}}}));
    QJsonArray rows;
    if (const auto* list = panel.findChild<QAbstractItemView*>(QStringLiteral("clipboardPanel.list"))) {
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            const QRect r = list->visualRect(list->model()->index(row, 0));
            const QPoint at = list->viewport()->mapToGlobal(r.topLeft());
            rows.append(QJsonArray{at.x(), at.y(), r.width(), r.height()});
        }
    }
    printJson(QJsonObject{{QStringLiteral("rows"), rows}});
    return QCoreApplication::exec();
}

int encodeImage(const QStringList& args)
{
    const QString usage = QStringLiteral("qvctl clipboard: encode FILE --as png|jpeg --out OUT");
    if (args.size() != 5 || args[1] != u"--as" || args[3] != u"--out") {
        err(usage);
        return 2;
    }
    const auto format = qv::enumFromString<DragImageFormat>(args[2]);
    if (!format) {
        err(usage);
        return 2;
    }
    QFile file(args[0]);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxImageFile) {
        err(QStringLiteral("qvctl clipboard: cannot read ") + args[0]);
        return 1;
    }
    const auto encoded = DraggedImageFile::encode(file.read(kMaxImageFile), *format);
    if (!encoded) {
        out(QStringLiteral("none"));
        return 1;
    }
    // A failed write leaves no half file behind.
    QSaveFile target(args[4]);
    if (!target.open(QIODevice::WriteOnly) || target.write(*encoded) != encoded->size() || !target.commit()) {
        err(QStringLiteral("qvctl clipboard: cannot write ") + args[4]);
        return 1;
    }
    return 0;
}

// The verbs that take the watcher's flags.
template <int (*Run)(const Flags&)>
int withFlags(const QStringList& args)
{
    const Flags f = parseFlags(args);
    if (!f.ok)
        return 2;
    return Run(f);
}

int freeName(const QStringList& args)
{
    if (args.size() != 1) {
        err(QStringLiteral("qvctl clipboard: free-name PATH"));
        return 2;
    }
    out(DraggedImageFile::freeDestination(args[0]));
    return 0;
}

const Verb kClipboardX11Verbs[] = {
    {"watch",
     "[--excluded IDS] [--ignore-remote] [--cap BYTES] [--interval MS] [--inactivity MS] [--overall MS]   the "
     "watcher over the system reader: {\"watching\":COUNT}, then one line per captured item, until killed",
     withFlags<watch>},
    {"snapshot", "[--cap BYTES] [--inactivity MS] [--overall MS]   one read of the X11 clipboard", withFlags<snapshot>},
    {"image-size", "FILE   \"[w,h]\" in points, or \"none\"", withFlags<imageSize>},
    {"classify",
     "SNAPSHOT.json [--excluded IDS] [--ignore-remote]   {\"isHeavy\":B,\"item\":{\"kind\",\"key\"}|\"skipped\"}",
     withFlags<classify>},
    {"write", "ITEM [--plain]   puts the item on the clipboard, prints the change count and serves it", write},
    {"paste", "[--delay S] [--modifier-wait MS]   sends the paste shortcut to the active window", paste},
    {"panel",
     "--items ITEMS [--near X,Y] [--remembered X,Y] [--hotkey KEY,MODIFIERS] [--drag-format png|jpeg]   the history "
     "panel with those items, one line per signal until killed",
     showPanel},
    {"live", "[--settings JSON]   the clipboard module as the agent runs it (ClipboardLiveCommands.cpp)",
     clipboardLive},
    {"encode", "FILE --as png|jpeg --out OUT   a dragged image's file in that format, or \"none\" and exit 1",
     encodeImage},
    {"free-name", "PATH   the path a dragged image's file takes for a proposed PATH", freeName},
};

}  // namespace

VerbTable clipboardX11Verbs()
{
    return kClipboardX11Verbs;
}

}  // namespace qvctl
