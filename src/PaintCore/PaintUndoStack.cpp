#include "PaintCore/PaintUndoStack.h"

#include <algorithm>
#include <span>
#include <tuple>

#include "PaintCore/Canvas.h"

namespace qv::paint {

namespace {

UndoPatch joinedHorizontally(std::span<UndoPatch> group)
{
    UndoPatch joined{group.front().rect, {}, group.front().label};
    qint64 width = 0;
    for (const UndoPatch& p : group)
        width += p.rect.width;
    joined.rect.width = width;
    joined.before.reserve(size_t(width * joined.rect.height));
    for (qint64 row = 0; row < joined.rect.height; ++row)
        for (const UndoPatch& p : group) {
            const auto first = p.before.begin() + row * p.rect.width;
            joined.before.insert(joined.before.end(), first, first + p.rect.width);
        }
    return joined;
}

UndoPatch joinedVertically(std::span<UndoPatch> group)
{
    UndoPatch joined{group.front().rect, {}, group.front().label};
    qint64 height = 0;
    size_t count = 0;
    for (const UndoPatch& p : group) {
        height += p.rect.height;
        count += p.before.size();
    }
    joined.rect.height = height;
    joined.before.reserve(count);
    for (const UndoPatch& p : group)
        joined.before.insert(joined.before.end(), p.before.begin(), p.before.end());
    return joined;
}

/// One pass of the merge: orders the patches by `key` (ties keep their order) without moving them, then cuts the
/// order into maximal groups where `continues(previous, next)` and joins each longer group.
template <class Key, class Continues, class Join>
std::vector<UndoPatch> joinRuns(std::vector<UndoPatch>& patches, Key key, Continues continues, Join join)
{
    // Small entries are sorted instead of the patches themselves: a long gesture collects hundreds of thousands.
    struct Entry {
        std::tuple<qint64, qint64, qint64> key;
        size_t index;
        PixelRect rect;
    };
    std::vector<Entry> order(patches.size());
    for (size_t i = 0; i < patches.size(); ++i)
        order[i] = {key(patches[i].rect), i, patches[i].rect};
    std::sort(order.begin(), order.end(),
              [](const Entry& a, const Entry& b) { return std::tie(a.key, a.index) < std::tie(b.key, b.index); });

    std::vector<UndoPatch> out;
    out.reserve(patches.size());
    std::vector<UndoPatch> group;
    size_t start = 0;
    while (start < order.size()) {
        size_t end = start + 1;
        while (end < order.size() && continues(order[end - 1].rect, order[end].rect))
            ++end;
        if (end - start == 1) {
            out.push_back(std::move(patches[order[start].index]));
        } else {
            group.clear();
            for (size_t i = start; i < end; ++i)
                group.push_back(std::move(patches[order[i].index]));
            out.push_back(join(std::span<UndoPatch>(group)));
        }
        start = end;
    }
    // A stroke's thousands of row spans often end as a handful of patches; the history keeps only those.
    if (out.capacity() > out.size() + out.size() / 4)
        out.shrink_to_fit();
    return out;
}

}  // namespace

PaintUndoStack::PaintUndoStack(qint64 limit, qint64 byteLimit)
    : m_limit(std::max<qint64>(1, limit)), m_byteLimit(std::max<qint64>(1, byteLimit))
{
}

PaintUndoStack::~PaintUndoStack() = default;

qint64 PaintUndoStack::pendingPatchCount() const
{
    return m_pending ? qint64(m_pending->patches.size()) : 0;
}

std::optional<QString> PaintUndoStack::pendingLabel() const
{
    if (!hasPendingAction())
        return std::nullopt;
    return m_pending->label;
}

std::optional<QString> PaintUndoStack::undoLabel() const
{
    if (m_undo.empty())
        return std::nullopt;
    return m_undo.back().label;
}

std::optional<QString> PaintUndoStack::redoLabel() const
{
    if (m_redo.empty())
        return std::nullopt;
    return m_redo.back().label;
}

QStringList PaintUndoStack::undoLabels() const
{
    QStringList labels;
    for (const UndoAction& a : m_undo)
        labels.append(a.label);
    return labels;
}

QStringList PaintUndoStack::redoLabels() const
{
    QStringList labels;
    for (const UndoAction& a : m_redo)
        labels.append(a.label);
    return labels;
}

bool PaintUndoStack::nextUndoIsReplacement() const
{
    return !hasPendingAction() && !m_undo.empty() && m_undo.back().replacement.has_value();
}

bool PaintUndoStack::nextRedoIsReplacement() const
{
    return !hasPendingAction() && !m_redo.empty() && m_redo.back().replacement.has_value();
}

bool PaintUndoStack::nextUndoIsFloating() const
{
    return !hasPendingAction() && !m_undo.empty() && m_undo.back().isFloating();
}

bool PaintUndoStack::nextRedoIsFloating() const
{
    return !hasPendingAction() && !m_redo.empty() && m_redo.back().isFloating();
}

bool PaintUndoStack::nextUndoRestores(const FloatingSelection& selection) const
{
    if (!nextUndoIsFloating())
        return false;
    const auto& after = m_undo.back().floating->after;
    return after && after->rect.width == selection.rect.width && after->rect.height == selection.rect.height
           && after->pixels == selection.pixels;
}

qint64 PaintUndoStack::UndoAction::estimatedBytes() const
{
    qint64 bytes = 0;
    for (const UndoPatch& p : patches)
        bytes += 4 * qint64(p.before.size()) + patchOverhead;
    if (after)
        for (const auto& pixels : *after)
            bytes += 4 * qint64(pixels.size()) + patchOverhead;
    if (replacement) {
        bytes += 4 * replacement->before->width() * replacement->before->height();
        if (replacement->after)
            bytes += 4 * replacement->after->width() * replacement->after->height();
    }
    if (floating) {
        if (floating->before)
            bytes += 4 * qint64(floating->before->pixels.size());
        if (floating->after)
            bytes += 4 * qint64(floating->after->pixels.size());
    }
    return bytes;
}

qint64 PaintUndoStack::estimatedBytes() const
{
    qint64 bytes = 0;
    for (const UndoAction& a : m_undo)
        bytes += a.estimatedBytes();
    for (const UndoAction& a : m_redo)
        bytes += a.estimatedBytes();
    return bytes;
}

std::vector<PixelRect> PaintUndoStack::uncoveredRuns(const PixelRect& rect) const
{
    if (!m_pendingMask || !m_pendingMask->mayCover(rect))
        return {rect};
    return m_pendingMask->uncoveredRuns(rect);
}

void PaintUndoStack::record(const Canvas& canvas, const PixelRect& rect, const QString& label)
{
    const qint64 w = canvas.width(), h = canvas.height();
    if (rect.width < 1 || rect.height < 1 || w < 1 || h < 1)
        return;
    const qint64 x0 = std::max<qint64>(rect.x, 0), x1 = std::min(w, rect.maxX());
    if (x0 >= x1)
        return;
    const qint64 y0 = std::max<qint64>(rect.y, 0), y1 = std::min(h, rect.maxY());
    if (y0 >= y1)
        return;
    const PixelRect clipped{x0, y0, x1 - x0, y1 - y0};

    if (!m_pending)
        m_pending = UndoAction{label, {}, {}, {}, {}};
    if (m_pendingMask && (m_pendingMask->width() != w || m_pendingMask->height() != h))
        m_pendingMask.reset();
    if (!m_pendingMask && !m_pending->patches.empty()) {
        m_pendingMask.emplace(w, h);
        for (const UndoPatch& p : m_pending->patches)
            m_pendingMask->mark(p.rect.clamped(canvas.bounds()));
    }
    for (const PixelRect& run : uncoveredRuns(clipped)) {
        m_pending->patches.push_back({run, canvas.copy(run), label});
        if (m_pendingMask)
            m_pendingMask->mark(run);
    }
}

void PaintUndoStack::commit()
{
    if (m_pending && !m_pending->patches.empty()) {
        UndoAction action = std::move(*m_pending);
        action.patches = coalesced(std::move(action.patches));
        m_pending.reset();
        m_pendingMask.reset();
        push(std::move(action));
        return;
    }
    m_pending.reset();
    m_pendingMask.reset();
}

void PaintUndoStack::recordReplacement(const Canvas& before, const QString& label)
{
    commit();
    push(UndoAction{label, {}, {}, Replacement{std::make_shared<Canvas>(before.clone()), nullptr}, {}});
}

void PaintUndoStack::recordFloatingChange(std::optional<FloatingSelection> before,
                                          std::optional<FloatingSelection> after, const QString& label)
{
    commit();
    push(UndoAction{label, {}, {}, {}, FloatingChange{std::move(before), std::move(after)}});
}

void PaintUndoStack::clear()
{
    m_undo.clear();
    m_redo.clear();
    m_pending.reset();
    m_pendingMask.reset();
}

void PaintUndoStack::push(UndoAction action)
{
    m_undo.push_back(std::move(action));
    m_redo.clear();
    if (qint64(m_undo.size()) > m_limit)
        m_undo.erase(m_undo.begin(), m_undo.begin() + (qint64(m_undo.size()) - m_limit));
    trimToByteLimit();
}

void PaintUndoStack::trimToByteLimit()
{
    qint64 bytes = estimatedBytes();
    size_t redoDrop = 0;
    while (bytes > m_byteLimit && m_redo.size() - redoDrop >= 2)
        bytes -= m_redo[redoDrop++].estimatedBytes();
    m_redo.erase(m_redo.begin(), m_redo.begin() + qint64(redoDrop));
    size_t undoDrop = 0;
    while (bytes > m_byteLimit && m_undo.size() - undoDrop >= 2)
        bytes -= m_undo[undoDrop++].estimatedBytes();
    m_undo.erase(m_undo.begin(), m_undo.begin() + qint64(undoDrop));
}

std::optional<PixelRect> PaintUndoStack::undoRegion(Canvas& canvas)
{
    commit();
    if (m_undo.empty() || m_undo.back().replacement || m_undo.back().floating)
        return std::nullopt;
    UndoAction action = std::move(m_undo.back());
    m_undo.pop_back();
    std::vector<std::vector<RGBA>> after(action.patches.size());
    PixelRect changed = PixelRect::empty;
    for (size_t i = action.patches.size(); i-- > 0;) {
        const UndoPatch& p = action.patches[i];
        after[i] = canvas.copy(p.rect);
        canvas.paste(p.before, p.rect);
        changed = changed.united(p.rect);
    }
    action.after = std::move(after);
    m_redo.push_back(std::move(action));
    trimToByteLimit();
    return changed;
}

std::optional<PixelRect> PaintUndoStack::redoRegion(Canvas& canvas)
{
    commit();
    if (m_redo.empty() || m_redo.back().replacement || m_redo.back().floating || !m_redo.back().after)
        return std::nullopt;
    UndoAction action = std::move(m_redo.back());
    m_redo.pop_back();
    PixelRect changed = PixelRect::empty;
    for (size_t i = 0; i < action.patches.size(); ++i) {
        canvas.paste((*action.after)[i], action.patches[i].rect);
        changed = changed.united(action.patches[i].rect);
    }
    action.after.reset();
    m_undo.push_back(std::move(action));
    trimToByteLimit();
    return changed;
}

std::shared_ptr<Canvas> PaintUndoStack::undoReplacing(std::shared_ptr<Canvas> current)
{
    commit();
    if (m_undo.empty() || !m_undo.back().replacement || !current)
        return nullptr;
    UndoAction action = std::move(m_undo.back());
    m_undo.pop_back();
    action.replacement->after = std::move(current);
    auto live = std::make_shared<Canvas>(action.replacement->before->clone());
    m_redo.push_back(std::move(action));
    trimToByteLimit();
    return live;
}

std::shared_ptr<Canvas> PaintUndoStack::redoReplacing()
{
    commit();
    if (m_redo.empty() || !m_redo.back().replacement || !m_redo.back().replacement->after)
        return nullptr;
    UndoAction action = std::move(m_redo.back());
    m_redo.pop_back();
    std::shared_ptr<Canvas> live = std::move(action.replacement->after);
    action.replacement->after.reset();
    m_undo.push_back(std::move(action));
    return live;
}

std::optional<FloatingChange> PaintUndoStack::undoFloating()
{
    commit();
    if (m_undo.empty() || !m_undo.back().floating)
        return std::nullopt;
    m_redo.push_back(std::move(m_undo.back()));
    m_undo.pop_back();
    return m_redo.back().floating;
}

std::optional<FloatingChange> PaintUndoStack::redoFloating()
{
    commit();
    if (m_redo.empty() || !m_redo.back().floating)
        return std::nullopt;
    m_undo.push_back(std::move(m_redo.back()));
    m_redo.pop_back();
    return m_undo.back().floating;
}

std::vector<UndoPatch> PaintUndoStack::coalesced(std::vector<UndoPatch> patches)
{
    if (patches.size() < 2)
        return patches;
    std::vector<UndoPatch> rows = joinRuns(
        patches,
        [](const PixelRect& r) {
            return std::tuple{r.y, r.height, r.x};
        },
        [](const PixelRect& p, const PixelRect& n) { return n.y == p.y && n.height == p.height && p.maxX() == n.x; },
        joinedHorizontally);
    if (rows.size() < 2)
        return rows;
    return joinRuns(
        rows,
        [](const PixelRect& r) {
            return std::tuple{r.x, r.width, r.y};
        },
        [](const PixelRect& p, const PixelRect& n) { return n.x == p.x && n.width == p.width && p.maxY() == n.y; },
        joinedVertically);
}

}  // namespace qv::paint
