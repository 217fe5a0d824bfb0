#include "NotesApp/SurfaceSlices.h"

#include <QElapsedTimer>

#include "NotesApp/NotesTextView.h"
#include "NotesCore/EncodingScan.h"
#include "QuorvelleCore/Foundation/HugePages.h"

namespace qv::notesapp {

namespace {

// The view's bytes as of one revision, copied a slice per turn of the event loop and handed to every reader that
// asks while the text reads the same: readers asking meanwhile share one copy, and a text read already is handed
// over at once. A later copy writes into the buffer of the one before when no reader still holds it, whose pages
// are touched already. One per view, its child.
class SurfaceSnapshot final : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(QByteArray, quint64)>;

    static SurfaceSnapshot* of(NotesTextView* view)
    {
        if (auto* snapshot = view->findChild<SurfaceSnapshot*>(QString(), Qt::FindDirectChildrenOnly))
            return snapshot;
        return new SurfaceSnapshot(view);
    }

    void read(QObject* context, Done done, qsizetype sliceBytes)
    {
        m_sliceBytes = std::max<qsizetype>(sliceBytes, 1);
        if (m_complete && m_revision == m_view->revision()) {
            done(m_bytes, m_revision);
            return;
        }
        m_readers.append({context, std::move(done)});
        if (!m_turn.isActive() && m_readers.size() == 1)
            begin();
    }

private:
    explicit SurfaceSnapshot(NotesTextView* view) : QObject(view), m_view(view)
    {
        m_turn.setSingleShot(true);
        m_turn.setInterval(0);
        connect(&m_turn, &QTimer::timeout, this, &SurfaceSnapshot::copySlice);
    }

    void arrived()
    {
        // Set whole again meanwhile, it is arriving anew.
        if (m_view->isArriving())
            return;
        disconnect(std::exchange(m_waiting, {}));
        if (!m_turn.isActive() && !m_readers.isEmpty())
            begin();
    }

    void begin()
    {
        m_complete = false;
        // A text still arriving is copied once it has all arrived.
        if (m_view->isArriving()) {
            if (!m_waiting)
                m_waiting = connect(m_view, &NotesTextView::arrived, this, &SurfaceSnapshot::arrived);
            return;
        }
        m_revision = m_view->revision();
        const qsizetype length = m_view->utf8Length();
        if (m_bytes.isDetached() && m_bytes.capacity() >= length) {
            m_bytes.resize(length);
        } else {
            m_bytes = QByteArray(length, Qt::Uninitialized);
            // Each first touch of a fresh page costs more than copying it.
            qv::adviseHugePages(m_bytes.data(), size_t(m_bytes.size()), notes::kTextHugePagesMinimum);
        }
        m_copied = 0;
        copySlice();
    }

    void copySlice()
    {
        // Edited since the copy began: the bytes so far belong to a text that is gone.
        if (m_view->revision() != m_revision)
            return begin();
        const qsizetype size = std::min(m_sliceBytes, m_bytes.size() - m_copied);
        if (!m_view->copyUtf8(m_copied, size, m_bytes.data() + m_copied))
            return begin();
        m_copied += size;
        if (m_copied < m_bytes.size()) {
            m_turn.start();
            return;
        }
        m_complete = true;
        // A reader may ask again from its `done`: it is handed the same bytes at once.
        const QList<Reader> readers = std::exchange(m_readers, {});
        for (const Reader& reader : readers) {
            if (reader.context)
                reader.done(m_bytes, m_revision);
        }
    }

    struct Reader {
        QPointer<QObject> context;
        Done done;
    };
    NotesTextView* m_view;
    QList<Reader> m_readers;
    qsizetype m_sliceBytes = SurfaceSlices::kReadSliceBytes;
    QByteArray m_bytes;
    qsizetype m_copied = 0;
    quint64 m_revision = 0;
    bool m_complete = false;
    QTimer m_turn;
    QMetaObject::Connection m_waiting;
};

}  // namespace

void SurfaceSlices::read(NotesTextView* view, QObject* context, std::function<void(QByteArray, quint64)> done,
                         qsizetype sliceBytes)
{
    SurfaceSnapshot::of(view)->read(context, std::move(done), sliceBytes);
}

SlicedReplacement::SlicedReplacement(NotesTextView* view, QList<Piece> pieces, std::chrono::milliseconds slice,
                                     QObject* parent)
    : QObject(parent), m_view(view), m_pieces(std::move(pieces)), m_slice(slice)
{
    m_turn.setSingleShot(true);
    m_turn.setInterval(0);
    connect(&m_turn, &QTimer::timeout, this, &SlicedReplacement::makeSlice);
}

bool SlicedReplacement::start()
{
    // Undone or redone, it is replayed over as many turns, not in one call.
    if (!m_view || !m_view->hold(NotesTextView::HeldUndo::inSlices))
        return false;
    makeSlice();
    return true;
}

bool SlicedReplacement::makeAll()
{
    if (!m_view || !m_view->hold())
        return false;
    m_atOnce = true;
    makeSlice();
    return true;
}

void SlicedReplacement::makeSlice()
{
    if (!m_view)
        return end(false);
    if (m_pieces.isEmpty())
        return end(true);
    QElapsedTimer clock;
    clock.start();
    do {
        const Piece& piece = m_pieces[m_pieces.size() - 1 - m_next];
        if (!m_view->replaceWhileHeld(piece.range, piece.bytes))
            return end(false);
        ++m_next;
        // Each piece's edit is reported as it is made: merged with the next they would span the text between, and
        // what the readers of the edit (the line index) take counts in the slice's time.
        m_view->reportEdits();
    } while (m_next < m_pieces.size() && (m_atOnce || std::chrono::nanoseconds(clock.nsecsElapsed()) < m_slice));
    Q_EMIT progressed(m_next);
    if (m_next < m_pieces.size())
        m_turn.start();
    else
        end(true);
}

void SlicedReplacement::end(bool applied)
{
    m_turn.stop();
    if (m_view)
        m_view->release();
    Q_EMIT finished(applied);
}

}  // namespace qv::notesapp

#include "SurfaceSlices.moc"
#include "moc_SurfaceSlices.cpp"
