#pragma once

#include <optional>

#include <QString>
#include <QStringView>

#include "NotesCore/FindOptions.h"
#include "NotesCore/TextRange.h"

namespace qv::notes {

/// Find next or find previous over a text read a window at a time, with the result `FindReplace::nextFromUTF16` or
/// `previousFromUTF16` gives over the whole text: outwards from the offset, then, when wrapping, the rest of the
/// text. Each step searches one window, a chunk and a few units on either side, so that a long text is searched
/// over several turns of an event loop and never read whole; the nearest windows come first.
class ChunkedFind final {
public:
    enum class Direction { forward, backward };
    /// Units read on either side of a chunk, for the characters around a match (whole words).
    static constexpr qsizetype kContext = 64;

    /// `length` is the text's in UTF-16 units; chunks of at least `chunkUnits` units (and a few times the query's).
    ChunkedFind(QString query, FindOptions options, Direction direction, qsizetype fromUTF16, qsizetype length,
                qsizetype chunkUnits);

    bool isDone() const { return m_done; }
    /// Once done: the match, or none.
    std::optional<TextRange> result() const { return m_result; }
    /// The units of the text the next step reads; only while not done.
    TextRange window() const;
    /// Searches the window's units as the text reads (`window().length` of them).
    void step(QStringView units);

private:
    void endPhase();

    QString m_query;
    FindOptions m_options;
    bool m_forward = true;
    qsizetype m_length = 0;
    qsizetype m_from = 0;
    qsizetype m_chunk = 0;
    bool m_floored = false;
    bool m_wrapped = false;
    // The matches looked for lie wholly in [m_lo, m_hi); the part of it not searched yet is [m_next, m_hi) forward
    // and [m_lo, m_next) backward.
    qsizetype m_lo = 0;
    qsizetype m_hi = 0;
    qsizetype m_next = 0;
    bool m_done = false;
    std::optional<TextRange> m_result;
};

/// Whether `range` is a match of the text, the one find next from its start finds, given the units of the text
/// from `windowStart` holding `range` and `ChunkedFind::kContext` units on either side where the text has them.
bool isMatchAt(QStringView window, qsizetype windowStart, TextRange range, QStringView query,
               const FindOptions& options);

}  // namespace qv::notes
