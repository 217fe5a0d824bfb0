#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QString>
#include <QStringView>

#include "NotesCore/TextRange.h"

namespace qv::notes {

/// Where each line of a text begins, in UTF-16 offsets. A line break is LF, VT, FF, CR, CR LF, NEL, U+2028 or
/// U+2029; a break at the very end adds a final empty line. `starts` is never empty and begins with 0.
struct LineIndex {
    QList<qsizetype> starts{0};
    qsizetype length = 0;

    LineIndex() = default;
    explicit LineIndex(QStringView text);

    qsizetype lineCount() const { return starts.size(); }

    /// The line (from 1) holding an offset, clamped to the text; an offset at a line start belongs to that line.
    qsizetype lineNumber(qsizetype offset) const;
    /// The start of a line (from 1), or none outside 1...lineCount.
    std::optional<qsizetype> start(qsizetype line) const;
    /// A line with its break, or none outside 1...lineCount.
    std::optional<TextRange> range(qsizetype line) const;

    /// Brings the index up to date after an edit, as the text storage reports it: the edited range in the new
    /// text, the change in length and the new text. Rescans the edited lines and one line on either side; when
    /// the numbers do not fit the index it is rebuilt, so the result always equals a fresh index.
    void apply(TextRange editedRange, qsizetype delta, QStringView newText);
    /// The same for a text held elsewhere: `newLength` is its length and `read` gives its units in a range
    /// (clamped to the text). Only the rescanned lines (and one unit after them) are read, unless the numbers
    /// do not fit and the whole text is read to rebuild.
    void apply(TextRange editedRange, qsizetype delta, qsizetype newLength,
               const std::function<QString(TextRange)>& read);

    /// Whether a code unit begins a line break (CR also when it is the first half of CR LF).
    static bool isBreak(char16_t unit)
    {
        return (unit >= 0x0A && unit <= 0x0D) || unit == 0x85 || unit == 0x2028 || unit == 0x2029;
    }

    /// An index from the starts a scan of the same text found (0 first, increasing), without scanning again.
    static LineIndex fromStarts(QList<qsizetype> starts, qsizetype length);

    bool operator==(const LineIndex&) const = default;

private:
    qsizetype lineStartAtOrBefore(qsizetype offset) const;
    template <class Read>
    void applyReading(TextRange editedRange, qsizetype delta, qsizetype newLength, Read&& read);
};

/// The line index of a text being edited, edit by edit. The starts after an edit move by its change in length
/// lazily: they keep one pending shift from a line on, which moves with the edits, so a key typed near the start
/// of a long text costs the lines it rescans and not every line after it. Lookups answer as a fresh index would.
class EditedLineIndex {
public:
    EditedLineIndex() = default;
    explicit EditedLineIndex(LineIndex index);

    qsizetype lineCount() const { return m_index.starts.size(); }
    qsizetype length() const { return m_index.length; }
    /// As `LineIndex::lineNumber`, `start` and `range`.
    qsizetype lineNumber(qsizetype offset) const;
    std::optional<qsizetype> start(qsizetype line) const;
    std::optional<TextRange> range(qsizetype line) const;

    /// As `LineIndex::apply` for a text held elsewhere.
    void apply(TextRange editedRange, qsizetype delta, qsizetype newLength,
               const std::function<QString(TextRange)>& read);

    /// Text added at its end, not read back: `afterCR` when the text before it ends with a CR, whose break a leading
    /// LF completes.
    void append(QStringView added, bool afterCR);
    /// Room for this many lines, so that the text added at the end in parts does not copy the index into a larger
    /// block every so often.
    void reserve(qsizetype lines) { m_index.starts.reserve(lines); }

    /// The plain index; settles the pending shift, which costs the lines after it.
    const LineIndex& index() const;

private:
    qsizetype startAt(qsizetype i) const { return m_index.starts[i] + (i >= m_shiftFrom ? m_shift : 0); }
    /// The position in `starts` of the last start at or before `offset`, and of the first one after it.
    qsizetype lastStartAtOrBefore(qsizetype offset) const;
    qsizetype firstStartAfter(qsizetype offset) const;
    void moveShiftTo(qsizetype from) const;

    // The starts from `m_shiftFrom` on still lack `m_shift`; settling is no change of value, hence mutable.
    mutable LineIndex m_index;
    mutable qsizetype m_shiftFrom = 1;
    mutable qsizetype m_shift = 0;
};

}  // namespace qv::notes
