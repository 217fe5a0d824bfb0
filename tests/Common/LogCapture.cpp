#include "Common/LogCapture.h"

#include <mutex>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

std::mutex g_mutex;
int g_captures = 0;
QList<LogRecord> g_records;

bool isEnvironmentNoise(const QString& category, const QString& message)
{
    // Platform chatter that says nothing about the code under test.
    return category.startsWith(QLatin1String("qt.qpa")) || message.startsWith(QLatin1String("QStandardPaths:"))
           || category == QLatin1String("qt.text.font.db");
}

void handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const QString category = QString::fromUtf8(context.category ? context.category : "default");
    {
        std::lock_guard lock(g_mutex);
        if (g_captures > 0) {
            g_records.append({type, category, message});
            return;
        }
    }
    if (type == QtDebugMsg || type == QtInfoMsg || isEnvironmentNoise(category, message))
        return;
    if (type == QtFatalMsg) {
        fprintf(stderr, "fatal: %s\n", qPrintable(message));
        abort();
    }
    ADD_FAILURE() << "unexpected log line [" << qPrintable(category) << "] " << qPrintable(message);
}

}  // namespace

LogCapture::LogCapture()
{
    std::lock_guard lock(g_mutex);
    if (g_captures++ == 0)
        g_records.clear();
}

LogCapture::~LogCapture()
{
    std::lock_guard lock(g_mutex);
    --g_captures;
}

QList<LogRecord> LogCapture::records() const
{
    std::lock_guard lock(g_mutex);
    return g_records;
}

QStringList LogCapture::messages(const QString& category) const
{
    std::lock_guard lock(g_mutex);
    QStringList out;
    for (const auto& r : g_records)
        if (category.isEmpty() || r.category == category)
            out.append(r.message);
    return out;
}

void LogCapture::clear()
{
    std::lock_guard lock(g_mutex);
    g_records.clear();
}

void installTestMessageHandler()
{
    qInstallMessageHandler(handler);
}

}  // namespace qv::test
