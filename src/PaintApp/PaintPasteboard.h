#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include <QByteArrayList>
#include <QElapsedTimer>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <QCoro/QCoroTask>

#include "ImageIO/PaintFile.h"
#include "PaintCore/PaintRules.h"
#include "PlatformX11/X11SelectionReader.h"

namespace qv::paintapp {

/// What the clipboard offers the paint window, read through the suite's selection reader on its own thread, so
/// that an owner that never answers cannot hold up the window. The change count moves with the clipboard's
/// owner changes as Qt reports them; source() answers the last completed inspection. Main thread.
class PaintPasteboard final : public QObject {
    Q_OBJECT
public:
    using PasteSource = paint::PaintRules::PasteSource;

    /// The reader's thread name, and a cap that fits any list of file names.
    static platform::X11SelectionReader::Options defaultOptions();
    /// Image data is read up to the largest image file the program opens.
    static constexpr qint64 imageByteCap = image::PaintFile::maximumFileSize;

    /// What a paste takes from the clipboard.
    struct Contents {
        PasteSource source = PasteSource::none;
        QList<QUrl> fileUrls;
        /// For a bitmap source: the PNG data, else (no PNG offered) the TIFF data; none when it could not be read
        /// whole in time.
        std::optional<QByteArray> bitmap;
    };

    /// Without a display (or XFixes) the reader does not start and the answer stays `none`; a paste tries to start
    /// it again, and so do inspections now and then.
    explicit PaintPasteboard(platform::X11SelectionReader::Options options = defaultOptions(),
                             QObject* parent = nullptr);
    ~PaintPasteboard() override;

    qint64 changeCount() const { return m_changeCount; }
    PasteSource source() const { return m_source; }
    /// The local files the last inspection found.
    const QList<QUrl>& fileUrls() const { return m_fileUrls; }
    /// Starts an inspection unless the last one already saw this change count; one runs at a time.
    void inspect();
    /// Reads the clipboard afresh on the reader's thread, image data included; nothing without a reader.
    QCoro::Task<Contents> readForPaste();

    /// The type names the paint rules compare: "public.file-url" for a list naming local files, "public.png",
    /// "public.tiff".
    static QStringList typeNames(const QByteArrayList& targets, bool listsLocalFiles);

Q_SIGNALS:
    /// An inspection completed; `changed` when its answer differs from the one before.
    void inspected(bool changed);

private:
    struct Result {
        PasteSource source = PasteSource::none;
        QList<QUrl> fileUrls;
        /// False when the owner did not answer in time or changed during the look: an empty answer then says
        /// nothing of what the clipboard holds.
        bool answered = true;
    };
    void finish(qint64 count, Result result);
    /// Whether the reader runs. Otherwise an inspection begins its start on the I/O pool, at most once a
    /// `kRestartInterval`, and looks when it has started: its own connection's set-up takes some twenty round trips,
    /// and up to the set-up's bound on a busy server, which the window's thread must not wait for.
    bool readerRuns();
    void startOnPool(bool forPaste);
    /// The reader for a paste: a start under way is awaited, and one more is made when none runs.
    QCoro::Task<bool> readerForPaste();
    void adoptStarted(Expected<std::unique_ptr<platform::X11SelectionReader>, QString> started, bool forPaste);
    static constexpr std::chrono::milliseconds kRestartInterval{10000};
    /// A look that got no answer is tried again after this, a few times for one change.
    static constexpr std::chrono::milliseconds kRetryDelay{250};
    static constexpr int kMaximumRetries = 4;
    static Result examine(platform::X11SelectionReader::Session& session, const QByteArrayList& targets);

    platform::X11SelectionReader::Options m_options;
    std::unique_ptr<platform::X11SelectionReader> m_reader;
    /// The start under way on the I/O pool, finished once its outcome was taken on this thread.
    std::optional<QFuture<void>> m_starting;
    QElapsedTimer m_lastStart;
    qint64 m_changeCount = 0;
    qint64 m_seenCount = -1;
    qint64 m_retriedCount = -1;
    int m_retries = 0;
    bool m_running = false;
    PasteSource m_source = PasteSource::none;
    QList<QUrl> m_fileUrls;
};

}  // namespace qv::paintapp
