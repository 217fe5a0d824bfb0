#pragma once

// The test owner of CLIPBOARD, tools/qv-clipowner, as the reader tests drive it.

#include <algorithm>

#include <gtest/gtest.h>

#include <QByteArrayList>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include "Common/WaitUntil.h"
#include "QvTestPaths.h"

namespace qv::clipboard::test {

/// A file of `bytes` in `dir`, for an owner to serve as its content.
inline QString contentFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    return path;
}

/// A copy made by xclip as from a terminal: its own process owns the clipboard with an unmapped window of its own,
/// until another owner takes it or it is killed.
class XclipCopy final {
public:
    explicit XclipCopy(const QByteArray& text)
    {
        m_process.start(QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-selection"),
                                                  QStringLiteral("clipboard"), QStringLiteral("-i")});
        m_process.write(text);
        m_process.closeWriteChannel();
    }
    ~XclipCopy()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

private:
    QProcess m_process;
};

/// A qv-clipowner holding CLIPBOARD; its log of requests is read as it comes.
class ClipOwner final {
public:
    explicit ClipOwner(const QStringList& args)
    {
        m_process.start(CLIPOWNER_PATH, args);
        m_started = waitForLine("owner ");
    }
    ~ClipOwner()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    bool started() const { return m_started; }
    /// A line on its stdin ("retake", "conceal", or what a held request is to do).
    void tell(const QByteArray& line) { m_process.write(line + '\n'); }
    qint64 pid() const { return m_process.processId(); }
    /// Waits for it to end, as it does once it lost CLIPBOARD with no transfer of its under way.
    bool waitForEnd()
    {
        return qv::test::waitUntil([&] { return m_process.state() == QProcess::NotRunning; });
    }
    bool waitForLine(const QByteArray& prefix)
    {
        return qv::test::waitUntil([&] {
                   read();
                   return std::ranges::any_of(m_lines, [&](const QByteArray& l) { return l.startsWith(prefix); })
                          || m_process.state() == QProcess::NotRunning;
               })
               && std::ranges::any_of(m_lines, [&](const QByteArray& l) { return l.startsWith(prefix); });
    }
    QByteArrayList requests()
    {
        read();
        QByteArrayList targets;
        for (const QByteArray& line : m_lines) {
            if (line.startsWith("request "))
                targets.append(line.mid(8));
        }
        return targets;
    }

private:
    void read()
    {
        m_buffer += m_process.readAllStandardOutput();
        qsizetype end = 0;
        while ((end = m_buffer.indexOf('\n')) >= 0) {
            m_lines.append(m_buffer.left(end));
            m_buffer.remove(0, end + 1);
        }
    }

    QProcess m_process;
    QByteArray m_buffer;
    QByteArrayList m_lines;
    bool m_started = false;
};

}  // namespace qv::clipboard::test
