#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QString>
#include <QStringView>

#include "NotesCore/FindOptions.h"
#include "NotesCore/TextRange.h"

// Literal search over a text: no patterns, no normalisation, accents never ignored; case folded when the
// options say so; whole words bounded by characters that are neither letters nor numbers. Matches never
// overlap and an empty query never matches. Ranges are UTF-16; character offsets count grapheme clusters and
// UTF-16 offsets move back to the start of the character they fall in. All functions are pure.
namespace qv::notes::FindReplace {

/// From a character offset (below 1: the start; beyond the end: the end), then from the start up to it when
/// wrapping. An occurrence straddling the offset is found by neither search.
std::optional<TextRange> next(QStringView text, QStringView query, qsizetype fromCharacter, const FindOptions& options);
std::optional<TextRange> nextFromUTF16(QStringView text, QStringView query, qsizetype fromUTF16,
                                       const FindOptions& options);
/// The last match ending at or before the offset, then, when wrapping, the last one after it.
std::optional<TextRange> previous(QStringView text, QStringView query, qsizetype fromCharacter,
                                  const FindOptions& options);
std::optional<TextRange> previousFromUTF16(QStringView text, QStringView query, qsizetype fromUTF16,
                                           const FindOptions& options);

/// Matches counted up to `limit` (the limit itself when reached; 0 for a limit below 1).
qsizetype count(QStringView text, QStringView query, const FindOptions& options, qsizetype limit);
QList<TextRange> allMatches(QStringView text, QStringView query, const FindOptions& options);
/// Hands each match in order to `handler` until it returns false; the result counts the matches handed out.
qsizetype enumerateMatches(QStringView text, QStringView query, const FindOptions& options,
                           const std::function<bool(TextRange)>& handler);

struct Replaced {
    QString text;
    qsizetype count = 0;
    bool operator==(const Replaced&) const = default;
};
/// One edit covering every match: from the first match's start to the last one's end, the text between
/// matches kept and each match replaced literally.
struct ReplacedSpan {
    TextRange range;
    QString text;
    qsizetype count = 0;
    bool operator==(const ReplacedSpan&) const = default;
};

Replaced replaceAll(QStringView text, QStringView query, QStringView replacement, const FindOptions& options);
std::optional<ReplacedSpan> replaceAllSpan(QStringView text, QStringView query, QStringView replacement,
                                           const FindOptions& options);
/// The edit of `replaceAllSpan` cut between matches into pieces of at most `pieceUnits` units of the text each (a
/// match longer than that is a piece alone), in order: each runs from a match's start to a match's end, and made
/// from the last to the first they give the text `replaceAll` gives. Empty when nothing matches.
QList<ReplacedSpan> replaceAllPieces(QStringView text, QStringView query, QStringView replacement,
                                     const FindOptions& options, qsizetype pieceUnits);

}  // namespace qv::notes::FindReplace
