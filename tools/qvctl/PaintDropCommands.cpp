// qvctl paint drop: a drag onto the paint window's content, built from the options, and what the window makes of
// it.

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QMimeData>

#include "Commands.h"
#include "PaintApp/DroppedImageSource.h"
#include "PaintApp/PaintDropView.h"
#include "PaintDocCommands.h"
#include "QuorvelleCore/Foundation/EnumTable.h"
#include "QuorvelleCoreUI/FilePromiseReceiver.h"

namespace qvctl {

const char kPaintDropHelp[] =
    R"(usage: qvctl paint drop [--uri-list TEXT] [--png FILE] [--tiff FILE] [--promise TYPES] [--dirty] [--has-file]
                       [--busy]
  Drags data onto the paint window's content (offscreen) and drops it there: "text/uri-list" with TEXT, PNG or
  TIFF data with the bytes of FILE (at most 64 MiB), --promise data of each comma-separated MIME type in TYPES,
  in order (received as a file only at the drop). --dirty, --has-file and --busy describe the window's
  document. Prints {"format": the format seen during the drag or null, "source": {"kind": "file", "path"} or
  {"kind": "data", "format", "bytes"} or {"kind": "promise", "format", "types"} or null, "action": "open",
  "paste" or "reject"}.
)";

namespace {

constexpr qint64 kMaximumDataSize = qint64(64) << 20;

std::optional<QByteArray> readData(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaximumDataSize)
        return std::nullopt;
    QByteArray bytes = file.read(kMaximumDataSize + 1);
    if (bytes.size() > kMaximumDataSize)
        return std::nullopt;
    return bytes;
}

QString actionName(qv::paint::PaintRules::DropAction action)
{
    switch (action) {
    case qv::paint::PaintRules::DropAction::open:
        return QStringLiteral("open");
    case qv::paint::PaintRules::DropAction::paste:
        return QStringLiteral("paste");
    case qv::paint::PaintRules::DropAction::reject:
        break;
    }
    return QStringLiteral("reject");
}

QJsonValue formatJson(const std::optional<qv::paint::ImageFormat>& format)
{
    return format ? QJsonValue(qv::rawString(*format)) : QJsonValue(QJsonValue::Null);
}

}  // namespace

int paintDrop(const QStringList& args)
{
    QMimeData data;
    bool dirty = false;
    bool hasFile = false;
    bool busy = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == u"--dirty") {
            dirty = true;
        } else if (a == u"--has-file") {
            hasFile = true;
        } else if (a == u"--busy") {
            busy = true;
        } else if (a == u"--promise" && i + 1 < args.size()) {
            // Each type's data waits on the drag, as another application's data does until the drop.
            for (const QString& type : args[++i].split(u',', Qt::SkipEmptyParts))
                data.setData(type.trimmed(), QByteArray());
        } else if ((a == u"--uri-list" || a == u"--png" || a == u"--tiff") && i + 1 < args.size()) {
            const QString value = args[++i];
            if (a == u"--uri-list") {
                data.setData(QStringLiteral("text/uri-list"), value.toUtf8());
                continue;
            }
            const std::optional<QByteArray> bytes = readData(value);
            if (!bytes) {
                err(QStringLiteral("paint drop: cannot read '%1' (at most 64 MiB)").arg(value));
                return 1;
            }
            data.setData(a == u"--png" ? QStringLiteral("image/png") : QStringLiteral("image/tiff"), *bytes);
        } else {
            err(QStringLiteral("paint drop: unknown option '%1'; see 'qvctl paint --help'").arg(a));
            return 2;
        }
    }

    qv::paintapp::PaintDropView view;
    std::optional<qv::paint::ImageFormat> seen;
    qv::paint::PaintRules::DropAction action = qv::paint::PaintRules::DropAction::reject;
    view.actionForDrop = [&](std::optional<qv::paint::ImageFormat> format) {
        seen = format;
        action = qv::paint::PaintRules::dropAction(format, dirty, hasFile, busy);
        return action;
    };
    std::optional<qv::paintapp::DroppedImageSource> source;
    QObject::connect(&view, &qv::paintapp::PaintDropView::dropped, &view,
                     [&](const qv::paintapp::DroppedImageSource& s) { source = s; });
    view.resize(200, 200);
    const QPoint at(100, 100);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &enter);
    if (enter.isAccepted()) {
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &drop);
    }

    QJsonObject result;
    result.insert(QStringLiteral("format"), formatJson(seen));
    result.insert(QStringLiteral("action"), actionName(action));
    QJsonValue sourceJson(QJsonValue::Null);
    if (source) {
        QJsonObject s;
        if (const auto* file = std::get_if<qv::paintapp::DroppedImageSource::File>(&source->payload)) {
            s.insert(QStringLiteral("kind"), QStringLiteral("file"));
            s.insert(QStringLiteral("path"), file->path);
        } else if (const auto* promise = std::get_if<qv::paintapp::DroppedImageSource::Promise>(&source->payload)) {
            s.insert(QStringLiteral("kind"), QStringLiteral("promise"));
            s.insert(QStringLiteral("format"), qv::rawString(promise->format));
            s.insert(QStringLiteral("types"), QJsonArray::fromStringList(promise->receiver->fileTypes()));
        } else {
            const auto& bytes = std::get<qv::paintapp::DroppedImageSource::Data>(source->payload);
            s.insert(QStringLiteral("kind"), QStringLiteral("data"));
            s.insert(QStringLiteral("format"), qv::rawString(bytes.format));
            s.insert(QStringLiteral("bytes"), double(bytes.bytes.size()));
        }
        sourceJson = s;
    }
    result.insert(QStringLiteral("source"), sourceJson);
    printJson(result);
    return 0;
}

}  // namespace qvctl
