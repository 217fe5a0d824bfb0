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

namespace qvctl {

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

/// The verb's arguments as the explorer's path text: the command line's own bytes through the file-name codec
/// (Qt's decoding of argv turns a byte that is not UTF-8 into U+FFFD, which names another file). The arguments as
/// given when the command line cannot be matched with them.
inline QStringList commandLinePaths(const QStringList& args)
{
    QFile cmdline(QStringLiteral("/proc/self/cmdline"));
    if (!cmdline.open(QIODevice::ReadOnly))
        return args;
    QList<QByteArray> raw = cmdline.readAll().split('\0');
    if (!raw.isEmpty() && raw.last().isEmpty())
        raw.removeLast();
    if (raw.size() < args.size())
        return args;
    QStringList decoded;
    for (const QByteArray& bytes : raw.mid(raw.size() - args.size()))
        decoded.append(qv::FileNameCodec::decode(bytes));
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (qv::FileNameCodec::displayed(decoded[i]) != args[i] && decoded[i] != args[i])
            return args;
    }
    return decoded;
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
