#pragma once

#include <memory>
#include <optional>

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>

#include "ExplorerCore/ClipboardState.h"
#include "QuorvelleCore/Foundation/Expected.h"

namespace qv::platform {
class X11SelectionReader;
}

namespace qv::explorerapp {

/// Mirrors the explorer's cut and copy marks on the X11 CLIPBOARD, so that cut and paste work between windows and
/// with other programs. Writes go through QClipboard: the URI list, both desktops' file-list marks, the names as
/// text, and for a cut the private type `cutType` holding the single byte 1. Reads go through the process's one
/// selection reader and are asynchronous: `read()` answers from the last completed read, and a read whose answer
/// changed is announced by `changed`. Main thread only.
class PasteboardMirror final : public QObject {
    Q_OBJECT

public:
    /// The private cut type, carried by Qt's X11 clipboard as a target of that name.
    static constexpr char cutType[] = "app.quorvelle.explorer.cut";

    /// `reader` may be none (no display): nothing is ever read.
    explicit PasteboardMirror(std::shared_ptr<platform::X11SelectionReader> reader, QObject* parent = nullptr);

    /// The process's reader, on the thread "app.quorvelle.explorer.pasteboard"; none without a display.
    static std::shared_ptr<platform::X11SelectionReader> sharedReader();

    void write(const explorer::ClipboardState& state);
    /// The state of the last completed read: none when the clipboard holds no local file.
    std::optional<explorer::ClipboardState> read() const { return m_lastRead; }
    bool hasFiles() const { return m_lastRead.has_value(); }
    /// The address that made the last completed read's file list name nothing, as the clipboard gave it (a file
    /// address whose name holds a NUL byte or a slash); empty otherwise. Nothing of such a list may be pasted, and
    /// the window's own marks do not stand in for it.
    QString notAFile() const { return m_notAFile; }
    /// A read is under way.
    bool isReading() const { return m_reading; }
    /// Reads the clipboard again unless the last read saw the current change count. An owner that does not answer
    /// within the reader's time-outs leaves the last answer as it was.
    void refresh();
    /// Refreshes and waits for the reads under way, so that `read` answers for the clipboard as it is now (bounded
    /// by the reader's time-outs); false when the mirror went meanwhile.
    static QCoro::Task<bool> readPresent(QPointer<PasteboardMirror> mirror);
    /// The reader's change count (our own writes included); 0 without a reader.
    quint64 changeCount() const;
    /// After a paste: a pasted cut is used up, locally and, when nobody wrote to the clipboard since the paste
    /// began, on the clipboard too.
    explorer::ClipboardState finishPaste(const explorer::ClipboardState& local, const explorer::ClipboardState& pasted,
                                         quint64 startedAt);
    /// The state that a clipboard's offers (target name to bytes) hold: none when they name no local file; a cut
    /// when the private type or a desktop's cut mark is there. The error is an address that names no file (see
    /// `notAFile`).
    static Expected<std::optional<explorer::ClipboardState>, QString>
    stateFromOffers(const QHash<QByteArray, QByteArray>& offers);
    /// What a paste says of an address that is no file.
    static QString notAFileMessage(const QString& address);

Q_SIGNALS:
    /// A completed read answered differently from the one before.
    void changed();

private:
    void adopt(Expected<std::optional<explorer::ClipboardState>, QString> state, std::optional<quint64> count,
               bool gaveUp);

    std::shared_ptr<platform::X11SelectionReader> m_reader;
    std::optional<explorer::ClipboardState> m_lastRead;
    QString m_notAFile;
    std::optional<quint64> m_readCount;
    bool m_reading = false;
};

}  // namespace qv::explorerapp
