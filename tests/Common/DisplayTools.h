#pragma once

// The X tools of the test session (xprop, xwininfo, xdotool, wmctrl), run to their end.

#include <optional>

#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace qv::test {

/// The program's output, trimmed; none when it failed or did not end within ten seconds.
inline std::optional<QString> run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(10'000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

inline bool xdotool(const QStringList& arguments)
{
    return run(QStringLiteral("xdotool"), arguments).has_value();
}

/// The root property's value as xprop prints it, after its "=" or "#" ("... = 1", "... # 0x400007").
inline QString rootProperty(const char* name)
{
    const QString line =
        run(QStringLiteral("xprop"), {QStringLiteral("-root"), QString::fromLatin1(name)}).value_or(QString());
    return line.section(QRegularExpression(QStringLiteral("[=#]")), -1).trimmed();
}

/// One field of `xwininfo -id`, as printed after its colon.
/// Every "Field: value" line of one xwininfo run on `window`, by field; empty when xwininfo failed.
inline QHash<QString, QString> windowInfos(quint64 window)
{
    QHash<QString, QString> fields;
    const QString text =
        run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)}).value_or(QString());
    for (const QString& line : text.split(u'\n')) {
        const qsizetype colon = line.indexOf(u':');
        if (colon > 0)
            fields.insert(line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
    }
    return fields;
}

inline QString windowInfo(quint64 window, const QString& field)
{
    const QString text =
        run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)}).value_or(QString());
    for (const QString& line : text.split(u'\n'))
        if (line.trimmed().startsWith(field + u':'))
            return line.section(u':', 1).trimmed();
    return {};
}

}  // namespace qv::test
