#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include <QObject>
#include <QPointer>
#include <QTimer>

#include "NotesCore/FindOptions.h"
#include "NotesCore/TextRange.h"

namespace qv::notes {
class ChunkedFind;
}

namespace qv::notesapp {

class NotesTextView;

/// Find next or find previous from a view's selection, a few windows of the text read and searched per turn of the
/// event loop, so that a long text never holds the window's thread; the text can be edited meanwhile, and an edit
/// starts the search again from the selection it left, so the match found is always one of the text as it reads.
class SlicedFind final : public QObject {
    Q_OBJECT
public:
    /// Up to this many units a text is searched whole before `start` returns.
    static constexpr qsizetype kSynchronousUnits = 262144;
    static constexpr qsizetype kChunkUnits = 131072;

    SlicedFind(NotesTextView* view, QString query, notes::FindOptions options, bool forward,
               std::chrono::milliseconds slice, QObject* parent = nullptr);
    ~SlicedFind() override;

    /// Searches the first slice (a short text whole) before returning; a text still arriving once it all has.
    void start();
    bool isRunning() const { return m_turn.isActive() || bool(m_waiting); }
    /// Stops a running search; `finished` is not sent.
    void cancel();

Q_SIGNALS:
    /// Once: the match in the text as it reads now, or none.
    void finished(std::optional<qv::notes::TextRange> match);

private:
    void restart();
    void searchSlice();

    QPointer<NotesTextView> m_view;
    QString m_query;
    notes::FindOptions m_options;
    bool m_forward = true;
    std::chrono::milliseconds m_slice;
    std::unique_ptr<notes::ChunkedFind> m_find;
    quint64 m_revision = 0;
    bool m_synchronous = false;
    QTimer m_turn;
    /// A text still arriving is searched once it has all arrived.
    QMetaObject::Connection m_waiting;
};

}  // namespace qv::notesapp
