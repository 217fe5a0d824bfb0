#include "ExplorerApp/CommonKindTexts.h"

#include <mutex>

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace qv::explorerapp {

namespace {

constexpr const char* kCommonKindTypes[] = {
    "inode/directory",
    "inode/symlink",
    "text/plain",
    "text/html",
    "text/markdown",
    "text/csv",
    "text/x-csrc",
    "application/json",
    "application/pdf",
    "application/zip",
    "application/x-shellscript",
    "application/vnd.oasis.opendocument.text",
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
    "image/png",
    "image/jpeg",
    "image/gif",
    "image/svg+xml",
    "audio/mpeg",
    "video/mp4",
};

struct Prefetched {
    QLocale locale;
    explorer::KindText::Labels labels;
    QFuture<QStringList> texts;
};

std::mutex g_lock;
std::optional<Prefetched> g_prefetched;

}  // namespace

QList<explorer::FileEntry> CommonKindTexts::entries()
{
    QList<explorer::FileEntry> entries;
    entries.reserve(qsizetype(std::size(kCommonKindTypes)));
    for (const char* type : kCommonKindTypes) {
        explorer::FileEntry entry;
        entry.isDirectory = qstrcmp(type, "inode/directory") == 0;
        entry.isSymbolicLink = qstrcmp(type, "inode/symlink") == 0;
        entry.contentType = QString::fromLatin1(type);
        entries.append(std::move(entry));
    }
    return entries;
}

QStringList CommonKindTexts::make(const QLocale& locale, const explorer::KindText::Labels& labels)
{
    QStringList texts;
    for (const explorer::FileEntry& entry : entries())
        texts.append(explorer::KindText::text(entry, locale, labels));
    return texts;
}

void CommonKindTexts::prefetch(const QLocale& locale, explorer::KindText::Labels labels)
{
    const std::lock_guard guard(g_lock);
    if (g_prefetched && g_prefetched->locale == locale && g_prefetched->labels.folder == labels.folder
        && g_prefetched->labels.file == labels.file)
        return;
    QFuture<QStringList> texts =
        QtConcurrent::run(QThreadPool::globalInstance(), [locale, labels] { return make(locale, labels); });
    g_prefetched = Prefetched{locale, std::move(labels), std::move(texts)};
}

std::optional<QStringList> CommonKindTexts::ready(const QLocale& locale, const explorer::KindText::Labels& labels)
{
    const std::lock_guard guard(g_lock);
    if (!g_prefetched || g_prefetched->locale != locale || g_prefetched->labels.folder != labels.folder
        || g_prefetched->labels.file != labels.file || !g_prefetched->texts.isFinished()
        || g_prefetched->texts.resultCount() == 0)
        return std::nullopt;
    return g_prefetched->texts.result();
}

}  // namespace qv::explorerapp
