#include "PaintApp/PaintPasteboard.h"

#include <QClipboard>
#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>

#include "PlatformX11/UriList.h"
#include "QuorvelleCore/Foundation/IoPool.h"
#include "QuorvelleCore/Foundation/Log.h"

namespace qv::paintapp {

using platform::X11SelectionReader;

platform::X11SelectionReader::Options PaintPasteboard::defaultOptions()
{
    X11SelectionReader::Options options;
    options.threadName = QStringLiteral("app.quorvelle.paint.pasteboard");
    // A file list only is read here; image data is read when pasting.
    options.byteCap = qint64(4) << 20;
    return options;
}

PaintPasteboard::PaintPasteboard(X11SelectionReader::Options options, QObject* parent)
    : QObject(parent), m_options(std::move(options))
{
    (void)readerRuns();
    if (auto* clipboard = QGuiApplication::clipboard()) {
        // Looked at as it changes: a picture copied while the window stays in front (a screenshot taken by a
        // hot key) is pasted by the key and the ribbon at once, not after the window was left and came back.
        connect(clipboard, &QClipboard::changed, this, [this](QClipboard::Mode mode) {
            if (mode != QClipboard::Clipboard)
                return;
            ++m_changeCount;
            inspect();
        });
    }
}

PaintPasteboard::~PaintPasteboard() = default;

bool PaintPasteboard::readerRuns()
{
    if (m_reader)
        return true;
    if (m_starting || (m_lastStart.isValid() && !m_lastStart.hasExpired(kRestartInterval.count())))
        return false;
    startOnPool(false);
    return false;
}

void PaintPasteboard::startOnPool(bool forPaste)
{
    m_lastStart.start();
    // Shared: a start that outlives this object ends on the pool with the reader it made.
    using Started = Expected<std::unique_ptr<X11SelectionReader>, QString>;
    auto started = std::make_shared<std::optional<Started>>();
    m_starting = QtConcurrent::run(&ioThreadPool(), [options = m_options, started] {
                     started->emplace(X11SelectionReader::start(options));
                 }).then(this, [this, started, forPaste] {
        m_starting.reset();
        if (*started)
            adoptStarted(std::move(**started), forPaste);
        // What was asked while it started is looked at now.
        inspect();
    });
}

QCoro::Task<bool> PaintPasteboard::readerForPaste()
{
    QPointer self(this);
    // A server too busy to answer the set-up in time when the window opened must not leave it unable to paste:
    // a paste tries once more whenever no reader runs.
    if (!m_reader && !m_starting)
        startOnPool(true);
    if (m_starting) {
        const QFuture<void> starting = *m_starting;
        co_await starting;
        if (!self)
            co_return false;
    }
    co_return m_reader != nullptr;
}

void PaintPasteboard::adoptStarted(Expected<std::unique_ptr<X11SelectionReader>, QString> started, bool forPaste)
{
    if (started) {
        if (!m_reader)
            m_reader = std::move(*started);
        return;
    }
    // Only a paste that finds no reader is a failure the user sees; a busy server at launch is tried again.
    if (forPaste)
        qCWarning(lcPaint) << "clipboard cannot be read:" << started.error();
    else
        qCInfo(lcPaint) << "clipboard reader not started yet:" << started.error();
}

QStringList PaintPasteboard::typeNames(const QByteArrayList& targets, bool listsLocalFiles)
{
    QStringList types;
    if (listsLocalFiles && targets.contains("text/uri-list"))
        types.append(QStringLiteral("public.file-url"));
    if (targets.contains("image/png"))
        types.append(QStringLiteral("public.png"));
    if (targets.contains("image/tiff"))
        types.append(QStringLiteral("public.tiff"));
    return types;
}

void PaintPasteboard::inspect()
{
    if (m_running || m_changeCount == m_seenCount || !readerRuns())
        return;
    m_running = true;
    const qint64 count = m_changeCount;
    m_reader->post([this, count](X11SelectionReader::Session& session) {
        Result result = examine(session, session.targets());
        // Queued to this object: Qt drops the call if the object is gone, and the reader's thread has stopped
        // before that.
        QMetaObject::invokeMethod(
            this, [this, count, result = std::move(result)]() mutable { finish(count, std::move(result)); },
            Qt::QueuedConnection);
    });
}

PaintPasteboard::Result PaintPasteboard::examine(X11SelectionReader::Session& session, const QByteArrayList& targets)
{
    Result result;
    if (targets.isEmpty()) {
        const auto status = session.targetsStatus();
        result.answered =
            status != X11SelectionReader::Status::timedOut && status != X11SelectionReader::Status::abandoned;
        return result;
    }
    if (targets.contains("text/uri-list")) {
        const auto list = session.convert("text/uri-list");
        if (list.status == X11SelectionReader::Status::read)
            result.fileUrls = platform::localFileUrls(list.data);
        else if (list.status == X11SelectionReader::Status::timedOut
                 || list.status == X11SelectionReader::Status::abandoned)
            result.answered = false;
    }
    QStringList extensions;
    for (const QUrl& url : result.fileUrls)
        extensions.append(QFileInfo(url.toLocalFile()).suffix());
    result.source = paint::PaintRules::pasteSource(typeNames(targets, !result.fileUrls.isEmpty()), extensions);
    return result;
}

QCoro::Task<PaintPasteboard::Contents> PaintPasteboard::readForPaste()
{
    QPointer self(this);
    if (!co_await readerForPaste() || !self)
        co_return Contents{};
    // The job alone holds the promise: a job the reader drops when it stops takes the promise with it, which
    // cancels the wait, and nothing is pasted.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> done = promise->future();
    auto contents = std::make_shared<Contents>();
    m_reader->post([reader = m_reader.get(), promise, contents](X11SelectionReader::Session& session) {
        const QByteArrayList targets = session.targets();
        Result result = examine(session, targets);
        contents->source = result.source;
        contents->fileUrls = std::move(result.fileUrls);
        if (result.source == PasteSource::bitmap) {
            const QByteArray target = targets.contains("image/png") ? QByteArray("image/png") : "image/tiff";
            // Jobs run one at a time, so the larger cap holds for this conversion only.
            const qint64 listCap = reader->byteCap();
            reader->setByteCap(imageByteCap);
            X11SelectionReader::Conversion read = session.convert(target);
            reader->setByteCap(listCap);
            if (read.status == X11SelectionReader::Status::read)
                contents->bitmap = std::move(read.data);
        }
        promise->finish();
    });
    co_await done;
    co_return done.isCanceled() ? Contents{} : std::move(*contents);
}

void PaintPasteboard::finish(qint64 count, Result result)
{
    m_running = false;
    // The reader can learn of a new owner after Qt told us, and abandon the look it began before: the change
    // that Qt reported was never seen, and no other signal will come for it.
    if (!result.answered && count == m_changeCount) {
        if (m_retriedCount != count) {
            m_retriedCount = count;
            m_retries = 0;
        }
        if (m_retries < kMaximumRetries) {
            ++m_retries;
            QTimer::singleShot(kRetryDelay, this, &PaintPasteboard::inspect);
            return;
        }
    }
    m_seenCount = count;
    const bool changed = result.source != m_source || result.fileUrls != m_fileUrls;
    m_source = result.source;
    m_fileUrls = std::move(result.fileUrls);
    Q_EMIT inspected(changed);
    // A change seen during the read gets a read of its own.
    if (m_changeCount != m_seenCount)
        inspect();
}

}  // namespace qv::paintapp

#include "moc_PaintPasteboard.cpp"
