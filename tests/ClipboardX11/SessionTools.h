#pragma once

// The helper programs of the clipboard's display tests: tools run to their end, and programs whose output lines
// are read as they come.

#include <chrono>
#include <optional>

#include <sys/stat.h>

#include <QByteArray>
#include <QByteArrayList>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPoint>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include "Clipboard/ClipboardItem.h"
#include "Common/WaitUntil.h"
#include "Platform/FileNameCodec.h"

namespace qv::clipboard::test {

/// The permission bits of a file, not following a link; -1 when there is none.
inline int modeOf(const QString& path)
{
    struct stat info {};
    return ::lstat(qv::FileNameCodec::encode(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

/// A tool's output, "ok" when it succeeded silently; empty when it failed. Blocks without serving events.
inline QByteArray run(const QString& program, const QStringList& args, const QByteArray& input = {})
{
    QProcess p;
    p.start(program, args);
    if (!input.isNull()) {
        p.write(input);
        p.closeWriteChannel();
    }
    if (!p.waitForFinished(10'000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    const QByteArray out = p.readAllStandardOutput();
    return out.isEmpty() ? QByteArray("ok") : out;
}

/// An xdotool script, its words separated by single spaces; whether it succeeded.
inline bool xdotool(const QString& script)
{
    return !run(QStringLiteral("xdotool"), script.split(u' ')).isEmpty();
}

/// Where the pointer stands, from xdotool; nothing when it cannot say.
inline std::optional<QPoint> pointerLocation()
{
    const QByteArray out = run(QStringLiteral("xdotool"), {QStringLiteral("getmouselocation")});
    static const QRegularExpression where(QStringLiteral(R"(^x:(-?\d+) y:(-?\d+) )"));
    const QRegularExpressionMatch match = where.match(QString::fromUtf8(out));
    if (!match.hasMatch())
        return std::nullopt;
    return QPoint(match.captured(1).toInt(), match.captured(2).toInt());
}

/// Moves the pointer to `to` and waits until the server has it there. `xdotool mousemove --sync` waits for the
/// pointer to leave where it stood, which never comes when it already stands at `to` (an earlier test left it there).
inline bool movePointer(QPoint to)
{
    return xdotool(QStringLiteral("mousemove %1 %2").arg(to.x()).arg(to.y()))
           && qv::test::waitUntil([&] { return pointerLocation() == to; });
}

inline QString keyOf(const QString& text)
{
    return ClipboardItem::contentKey(payload::Text{text});
}

/// A program whose output lines are read as they come, and which can be told lines.
class Lines final {
public:
    Lines(const QString& program, const QStringList& args,
          const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
    {
        m_process.setProcessEnvironment(env);
        m_process.start(program, args);
    }
    ~Lines()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    Lines(const Lines&) = delete;
    Lines& operator=(const Lines&) = delete;

    QByteArrayList lines()
    {
        m_buffer += m_process.readAllStandardOutput();
        qsizetype end = 0;
        while ((end = m_buffer.indexOf('\n')) >= 0) {
            m_lines.append(m_buffer.left(end));
            m_buffer.remove(0, end + 1);
        }
        return m_lines;
    }
    /// The JSON lines of qvctl that carry `key`.
    QList<QJsonObject> objectsWith(const QString& key)
    {
        QList<QJsonObject> out;
        for (const QByteArray& line : lines()) {
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            if (o.contains(key))
                out.append(o);
        }
        return out;
    }
    /// Waits for one more line carrying `key` than `seen`; answers it.
    std::optional<QJsonObject> next(const QString& key, qsizetype seen,
                                    std::chrono::milliseconds bound = std::chrono::seconds(15))
    {
        if (!qv::test::waitUntil([&] { return objectsWith(key).size() > seen; }, bound))
            return std::nullopt;
        return objectsWith(key).value(seen);
    }
    /// The window qv-textwin announced, 0 before it did.
    quint32 textWindow()
    {
        for (const QByteArray& line : lines())
            if (line.startsWith("window "))
                return line.mid(7).toUInt();
        return 0;
    }
    bool has(const QByteArray& line) { return lines().contains(line); }
    qsizetype count(const QByteArray& line) { return lines().count(line); }
    void tell(const QByteArray& line) { m_process.write(line + '\n'); }
    qint64 pid() const { return m_process.processId(); }
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    /// Terminates the program and waits for its end.
    bool terminate()
    {
        m_process.terminate();
        return m_process.waitForFinished(10'000) && m_process.exitStatus() == QProcess::NormalExit;
    }

private:
    QProcess m_process;
    QByteArray m_buffer;
    QByteArrayList m_lines;
};

}  // namespace qv::clipboard::test
