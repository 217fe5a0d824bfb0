#pragma once

#include <chrono>
#include <functional>

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include "NotesCore/TextRange.h"

namespace qv::notesapp {

class NotesTextView;

/// Work on a long text that the window's thread does a slice per turn of its event loop, so that it never waits on
/// the whole text at once.
namespace SurfaceSlices {

inline constexpr qsizetype kReadSliceBytes = qsizetype(1) << 20;

/// The view's bytes copied `sliceBytes` per turn, and the revision they are of: a copy the text changed under
/// starts again, readers asking meanwhile share the copy, and one asking while the text still reads as copied gets
/// it at once, as does a text of one slice at most, before the call returns. Nothing is handed to a reader whose
/// `context` is gone.
void read(NotesTextView* view, QObject* context, std::function<void(QByteArray bytes, quint64 revision)> done,
          qsizetype sliceBytes = kReadSliceBytes);

}  // namespace SurfaceSlices

/// Replacements made in a held view (`NotesTextView::hold`), from the last to the first so that the ranges, in
/// UTF-16 units of the text as it read before the first, stay true: as many per turn as `slice` allows (one at
/// least), all of them one undo step. Made by `start`, the step is undone and redone the same way, a slice per turn;
/// made by `makeAll`, by the surface at once.
class SlicedReplacement final : public QObject {
    Q_OBJECT
public:
    struct Piece {
        notes::TextRange range;
        QByteArray bytes;
    };

    /// Pieces in order and apart.
    SlicedReplacement(NotesTextView* view, QList<Piece> pieces, std::chrono::milliseconds slice,
                      QObject* parent = nullptr);
    /// Holds the view and makes the first slice; false (and nothing made) when the view cannot be held.
    bool start();
    /// Holds the view and makes every piece before returning; false when the view cannot be held.
    bool makeAll();
    qsizetype total() const { return m_pieces.size(); }

Q_SIGNALS:
    void progressed(qsizetype made);
    /// Once, after the last piece, or sooner when the text was set whole meanwhile (`applied` false).
    void finished(bool applied);

private:
    void makeSlice();
    void end(bool applied);

    QPointer<NotesTextView> m_view;
    QList<Piece> m_pieces;
    qsizetype m_next = 0;  // pieces made, from the last
    std::chrono::milliseconds m_slice;
    bool m_atOnce = false;
    QTimer m_turn;
};

}  // namespace qv::notesapp
