#pragma once

// Shared by the search and the replace-all halves of FindReplace; not part of the library's interface.

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

#include <QStringView>

#include "NotesCore/FindReplace.h"

namespace qv::notes::FindReplace::detail {

// A replace-all over a long text is split over threads, each finding and then writing its own part: one thread
// alone is held up by memory and by the first touches of the new text's pages far more than by the search.
inline constexpr qsizetype kPartMinimum = qsizetype(1) << 20;
inline constexpr qsizetype kThreadedMinimum = 4 * kPartMinimum;

// The same parts on every machine, so that how a text is cut never depends on where it runs.
inline int partsFor(qsizetype units)
{
    if (units < kThreadedMinimum)
        return 1;
    return int(std::min<qsizetype>(units / kPartMinimum, 8));
}

// Runs work(0) ... work(parts - 1), each but the first on a thread of its own while threads can be had; what
// one of them throws is thrown here once all have ended.
template <class Work>
void runParts(int parts, Work&& work)
{
    std::vector<std::exception_ptr> failures(static_cast<size_t>(parts));
    const auto guarded = [&](int k) {
        try {
            work(k);
        } catch (...) {
            failures[size_t(k)] = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> threads;
        threads.reserve(size_t(parts));
        for (int k = 1; k < parts; ++k) {
            try {
                threads.emplace_back(guarded, k);
            } catch (const std::system_error&) {
                guarded(k);
            }
        }
        guarded(0);
    }
    for (const std::exception_ptr& failure : failures) {
        if (failure)
            std::rethrow_exception(failure);
    }
}

// Every match a replace-all takes, in order; none when the first is missing.
std::vector<qsizetype> replaceAllStarts(QStringView text, QStringView query, const FindOptions& options);

// The first and the last match lying wholly in [lo, hi) of `text`, which may be a window of a longer text: the
// window's ends count as the text's ends (for whole words), so a window holds some units either side of [lo, hi).
std::optional<TextRange> firstMatchIn(QStringView text, QStringView query, const FindOptions& options, qsizetype lo,
                                      qsizetype hi);
std::optional<TextRange> lastMatchIn(QStringView text, QStringView query, const FindOptions& options, qsizetype lo,
                                     qsizetype hi);
// The start of the character (grapheme cluster) that holds the UTF-16 offset, clamped to the text.
qsizetype characterFloor(QStringView text, qsizetype offset);

}  // namespace qv::notes::FindReplace::detail
