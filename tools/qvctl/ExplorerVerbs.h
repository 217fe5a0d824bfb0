#pragma once

// Small pieces the explorer verb files share.

#include <optional>

#include <QFile>

#include <QJsonArray>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/IoPool.h"

class QMenu;

namespace qvctl {

/// A laid-out menu, one line per item, as `explorer menu-layout` prints it (ExplorerCommandMenuCommands.cpp).
void printMenu(const QMenu* menu, const QString& indent);

/// A missing text as JSON null.
inline QJsonValue nullable(const std::optional<QString>& text)
{
    return text ? QJsonValue(*text) : QJsonValue();
}

/// The texts of a JSON array; anything else reads as empty.
inline QStringList jsonStrings(const QJsonValue& value)
{
    QStringList list;
    for (const QJsonValue& v : value.toArray())
        list << v.toString();
    return list;
}

/// Removes `name VALUE` from the arguments and gives VALUE, or nothing when the option is absent or has no value.
inline std::optional<QString> takeOptionValue(QStringList& args, const char* name)
{
    const qsizetype i = args.indexOf(QString::fromLatin1(name));
    if (i < 0 || i + 1 >= args.size())
        return std::nullopt;
    const QString value = args[i + 1];
    args.remove(i, 2);
    return value;
}

/// Runs `f` on the I/O pool, as the explorer does, and waits for its result.
template <class F>
auto onIoPool(F&& f)
{
    auto job = qv::runIo([&](std::stop_token) { return f(); });
    auto future = job.future();
    future.waitForFinished();
    return future.result();
}

}  // namespace qvctl
