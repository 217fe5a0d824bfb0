#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QObject>

#include "Clipboard/PasteboardReading.h"
#include "PlatformX11/X11SelectionReader.h"
#include "QuorvelleCore/Foundation/Expected.h"

namespace qv::clipboard {

/// The X11 clipboard as the watcher reads it: the change counter is the selection reader's count of CLIPBOARD's
/// owner changes, each of which is announced as it is counted (where the server has XFixes; without it the watcher's
/// timer reads the counter the reader keeps by asking for the owner), and a snapshot asks the owner for its targets and
/// then only for what the classification needs.
/// PRIMARY is never read. Lives on the main thread; the reading runs on the selection reader's thread.
class SystemPasteboardReader final : public QObject, public PasteboardReading {
    Q_OBJECT
public:
    struct Source {
        std::optional<QString> bundleID;
        std::optional<QString> name;
    };
    /// The application of the active window; called on the main thread as a read starts.
    using SourceLookup = std::function<Source()>;

    static constexpr auto threadName = "app.quorvelle.clipboard.reader";

    struct Options {
        QByteArray displayName;
        std::chrono::milliseconds inactivityTimeout = platform::X11SelectionReader::defaultInactivityTimeout;
        std::chrono::milliseconds overallTimeout = platform::X11SelectionReader::defaultOverallTimeout;
        /// Larger representations are refused: the settings' largest budget + 1 until the owner sets its own.
        qint64 byteCap;
        std::chrono::milliseconds setupTimeout = platform::X11SelectionReader::defaultSetupTimeout;
    };
    static Options defaultOptions();

    [[nodiscard]] static Expected<std::shared_ptr<SystemPasteboardReader>, QString>
    start(SourceLookup source, Options options = defaultOptions());
    ~SystemPasteboardReader() override;

    qint64 changeCount() const override;
    /// Blocks until the read ends; never on the main thread, which serves the agent's own selection.
    PasteboardSnapshot snapshot() override;
    void readSnapshot(std::function<void(PasteboardSnapshot)> done) override;
    bool announceChanges(std::function<void()> changed) override;

    void setByteCap(qint64 bytes);
    qint64 byteCap() const;
    void setTimeouts(std::chrono::milliseconds inactivity, std::chrono::milliseconds overall);
    /// Bytes the owners sent since the start, also those refused past the cap.
    qint64 receivedBytes() const;

    /// One read through a session: targets, the password hint, then files, else text, rich text and image;
    /// `overtaken` when the owner changed before the read ended.
    static PasteboardSnapshot read(platform::X11SelectionReader::Session& session, qint64 byteCap);

private:
    class ChangeRelay;
    SystemPasteboardReader(SourceLookup source, std::unique_ptr<platform::X11SelectionReader> reader,
                           ChangeRelay* relay);
    Source sourceOnMainThread();

    SourceLookup m_source;
    ChangeRelay* m_relay;
    std::unique_ptr<platform::X11SelectionReader> m_reader;
};

}  // namespace qv::clipboard
