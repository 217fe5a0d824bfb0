#include "NotesApp/SlicedFind.h"

#include <utility>

#include <QElapsedTimer>

#include "NotesApp/NotesTextView.h"
#include "NotesCore/ChunkedFind.h"

namespace qv::notesapp {

SlicedFind::SlicedFind(NotesTextView* view, QString query, notes::FindOptions options, bool forward,
                       std::chrono::milliseconds slice, QObject* parent)
    : QObject(parent), m_view(view), m_query(std::move(query)), m_options(options), m_forward(forward), m_slice(slice)
{
    m_turn.setSingleShot(true);
    m_turn.setInterval(0);
    connect(&m_turn, &QTimer::timeout, this, &SlicedFind::searchSlice);
}

SlicedFind::~SlicedFind() = default;

void SlicedFind::start()
{
    // Its parts go on arriving a slice per turn: handed over at once, the rest would hold the window's thread for as
    // long as the surface takes to add it (about a second for 50 MB).
    if (m_view && m_view->isArriving()) {
        if (!m_waiting)
            m_waiting = connect(m_view, &NotesTextView::arrived, this, [this] {
                disconnect(std::exchange(m_waiting, {}));
                start();
            });
        return;
    }
    restart();
    searchSlice();
}

void SlicedFind::cancel()
{
    disconnect(std::exchange(m_waiting, {}));
    m_turn.stop();
}

void SlicedFind::restart()
{
    const notes::TextRange selection = m_view->selectedRange();
    const qsizetype length = m_view->utf16Length();
    m_revision = m_view->revision();
    m_synchronous = length <= kSynchronousUnits;
    using Direction = notes::ChunkedFind::Direction;
    m_find =
        std::make_unique<notes::ChunkedFind>(m_query, m_options, m_forward ? Direction::forward : Direction::backward,
                                             m_forward ? selection.end() : selection.location, length, kChunkUnits);
}

void SlicedFind::searchSlice()
{
    if (!m_view) {
        Q_EMIT finished(std::nullopt);
        return;
    }
    // Edited since the last slice: what was searched belongs to a text that is gone.
    if (m_view->revision() != m_revision)
        restart();
    QElapsedTimer clock;
    clock.start();
    do {
        const notes::TextRange window = m_find->window();
        const QString units = m_view->units(window);
        if (units.size() != window.length) {
            // The text reads shorter than it was measured: measured again on the next turn.
            restart();
            break;
        }
        m_find->step(units);
    } while (!m_find->isDone() && (m_synchronous || std::chrono::nanoseconds(clock.nsecsElapsed()) < m_slice));
    if (!m_find->isDone()) {
        m_turn.start();
        return;
    }
    Q_EMIT finished(m_find->result());
}

}  // namespace qv::notesapp

#include "moc_SlicedFind.cpp"
