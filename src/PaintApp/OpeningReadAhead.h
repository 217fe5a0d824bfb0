#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include <QFuture>
#include <QPromise>
#include <QString>

#include "ImageIO/ImageMetadata.h"
#include "ImageIO/PaintFile.h"
#include "PaintCore/Canvas.h"
#include "QuorvelleCore/Documents/FileStamp.h"

namespace qv::paintapp {

/// A picture file read for opening: its stamp (taken before its bytes), its canvas and metadata, or why it could
/// not be read.
struct OpenedFile {
    using Reader = std::function<Expected<image::PaintFile::Document, image::PaintFileError>(const QString&)>;

    std::optional<image::PaintFileError> error;
    std::optional<paint::Canvas> canvas;
    std::optional<image::ImageMetadata> metadata;
    std::optional<FileStamp> stamp;

    /// Reads and decodes the file; blocking, for the I/O pool.
    static std::shared_ptr<OpenedFile> read(const QString& path, const Reader& reader);
    /// The file from its stamp and what reading it gave.
    static std::shared_ptr<OpenedFile> made(std::optional<FileStamp> stamp,
                                            Expected<image::PaintFile::Document, image::PaintFileError> document);
};

/// The file named at launch, its stamp taken and its bytes read (a JPEG's pixels decoded too) on a thread of its
/// own from the program's first moment, while the application object is made and the bus name claimed, which
/// together take about as long as the decode. Touches no Qt object (`PaintFile::prefetch`). Whoever holds the
/// last reference waits for the thread.
class LaunchPrefetch final {
public:
    explicit LaunchPrefetch(QString path);
    LaunchPrefetch(const LaunchPrefetch&) = delete;
    LaunchPrefetch& operator=(const LaunchPrefetch&) = delete;

    const QString& path() const { return m_path; }
    /// The file, read and decoded to the end; blocking, for the I/O pool. Once.
    std::shared_ptr<OpenedFile> finish();

    /// For the program's main before it makes its application object: begins on the first document its
    /// arguments name, if any.
    static void startFor(int argc, char** argv);
    /// The one begun for `path`, if any, not waited for; nobody else gets it afterwards.
    static std::shared_ptr<LaunchPrefetch> take(const QString& path);
    /// One begun that nobody took is waited for and dropped, so that nothing decodes while the process ends.
    static void abandon();

private:
    const QString m_path;
    std::optional<FileStamp> m_stamp;
    image::PaintFile::Prefetched m_read;
    // Last: destroyed first, so the thread has ended before what it writes goes.
    std::jthread m_thread;
};

/// The file named at launch read while the program starts, so that decoding overlaps making the window instead
/// of following it. `start` puts the read on the I/O pool; `take`, on another pool thread, hands over its result,
/// waiting for a read under way or reading itself when the pool has not begun it yet, so neither order of the two
/// jobs can deadlock. One taker.
class OpeningReadAhead final : public std::enable_shared_from_this<OpeningReadAhead> {
public:
    OpeningReadAhead(QString path, OpenedFile::Reader reader);
    /// Finishes what `prefetch` began for the same path instead of reading the file anew.
    explicit OpeningReadAhead(std::shared_ptr<LaunchPrefetch> prefetch);

    const QString& path() const { return m_path; }
    void start();
    std::shared_ptr<OpenedFile> take();
    /// Finishes once the file is read, whoever read it.
    QFuture<void> finished() const { return m_finished.future(); }
    /// Whether the file was read into a picture that nobody took yet; never waits.
    bool hasPicture();
    /// Nobody will take the result: a read not begun is not begun, one under way is waited for, so that nothing
    /// still decodes while the process comes down.
    void abandon();

    /// The read begun as soon as the program knows it runs as the only instance, before its delegate exists: the
    /// delegate takes it by its path, once.
    static void startLaunched(const QString& path);
    static std::shared_ptr<OpeningReadAhead> takeLaunched(const QString& path);
    /// For the end of the program's main: a launched read nobody took is abandoned.
    static void abandonLaunched();

private:
    enum class State { waiting, reading, read };

    const QString m_path;
    const std::function<std::shared_ptr<OpenedFile>()> m_read;
    std::mutex m_mutex;
    std::condition_variable m_done;
    State m_state = State::waiting;
    std::shared_ptr<OpenedFile> m_result;
    QPromise<void> m_finished;

    void markRead(std::shared_ptr<OpenedFile> opened);
};

}  // namespace qv::paintapp
