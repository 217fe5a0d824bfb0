#include "PaintCore/PaintUndoStack.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "PaintCore/Canvas.h"

namespace qv::paint {

PaintUndoStack::PaintUndoStack(qint64 limit, qint64 byteLimit)
    : m_limit(std::max<qint64>(1, limit)), m_byteLimit(std::max<qint64>(1, byteLimit))
{
}

PaintUndoStack::~PaintUndoStack() = default;

qint64 PaintUndoStack::pendingPatchCount() const
{
    if (!m_pending)
        return 0;
    return qint64(m_pending->patches.size()) + (m_pending->uniform ? m_pending->uniform->count() : 0);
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
    bytes += patchBytes;
    if (uniform)
        bytes += 4 * qint64(uniform->afterPixels.size());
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

std::uint32_t PaintUndoStack::UndoAction::labelIndex(const QString& patchLabel)
{
    // A gesture records under one label or a few: the latest is checked first, and a copy of it (the same text
    // shared) is known without comparing characters, once per block of a fill of a million.
    if (!patchLabels.empty() && patchLabels.back().constData() == patchLabel.constData()
        && patchLabels.back().size() == patchLabel.size())
        return std::uint32_t(patchLabels.size() - 1);
    for (size_t i = patchLabels.size(); i-- > 0;)
        if (patchLabels[i] == patchLabel)
            return std::uint32_t(i);
    patchLabels.push_back(patchLabel);
    return std::uint32_t(patchLabels.size() - 1);
}

std::span<const RGBA> PaintUndoStack::UndoAction::before(const StoredPatch& patch) const
{
    return {pixels.data(patch.before), size_t(patch.rect().area())};
}

std::vector<UndoPatch> PaintUndoStack::nextUndoPatches() const
{
    std::vector<UndoPatch> out;
    if (m_undo.empty())
        return out;
    const UndoAction& action = m_undo.back();
    if (action.uniform) {
        out.reserve(size_t(action.uniform->count()));
        action.uniform->forEach([&](const PixelRect& r) {
            out.push_back({r, std::vector<RGBA>(size_t(r.area()), action.uniform->before), action.label});
        });
        return out;
    }
    out.reserve(action.patches.size());
    for (const StoredPatch& p : action.patches) {
        const auto pixels = action.before(p);
        out.push_back({p.rect(), {pixels.begin(), pixels.end()}, action.patchLabels[p.label]});
    }
    return out;
}

void PaintUndoStack::capture(const Canvas& canvas, const PixelRect& run, std::uint32_t label, bool mayJoin)
{
    UndoAction& action = *m_pending;
    action.mayJoin = action.mayJoin || mayJoin;
    const qint64 count = run.width * run.height;
    const PixelArena::Ref ref = action.pixels.allocate(count);
    canvas.copyBytes(run, {reinterpret_cast<std::uint8_t*>(action.pixels.data(ref)), size_t(count) * 4});
    action.patches.emplace_back(run, ref, label);
    if (m_pendingMask)
        m_pendingMask->mark(run);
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

    saveUniformAsPixels();
    if (!m_pending) {
        m_pending.emplace();
        m_pending->label = label;
    }
    if (m_pendingMask && (m_pendingMask->width() != w || m_pendingMask->height() != h))
        m_pendingMask.reset();
    if (!m_pendingMask && !m_pending->patches.empty()) {
        m_pendingMask.emplace(w, h);
        for (const StoredPatch& p : m_pending->patches)
            m_pendingMask->mark(p.rect().clamped(canvas.bounds()));
    }
    const std::uint32_t labelIndex = m_pending->labelIndex(label);
    if (!m_pendingMask || !m_pendingMask->mayCover(clipped)) {
        capture(canvas, clipped, labelIndex, true);
        return;
    }
    m_runs.clear();
    m_pendingMask->appendUncoveredRuns(clipped, m_runs);
    for (const PixelRect& run : m_runs)
        capture(canvas, run, labelIndex, true);
}

void PaintUndoStack::recordDisjoint(const Canvas& canvas, const PixelRect& rect, const QString& label)
{
    const PixelRect clipped = rect.clamped(canvas.bounds());
    if (clipped.isEmpty())
        return;
    saveUniformAsPixels();
    // Once a mask follows the action (overlapping records came first), it must see this one too. Without one, a
    // later record() builds it from the patches.
    if (m_pendingMask) {
        record(canvas, clipped, label);
        return;
    }
    if (!m_pending) {
        m_pending.emplace();
        m_pending->label = label;
    }
    capture(canvas, clipped, m_pending->labelIndex(label), false);
}

void PaintUndoStack::commit()
{
    if (m_pending && m_pending->uniform && !m_pending->uniform->empty()) {
        UndoAction action = std::move(*m_pending);
        m_pending.reset();
        m_pendingMask.reset();
        action.uniform->rects.shrinkToFit();
        action.uniform->rows.shrinkToFit();
        action.patchBytes = action.uniform->bytes() + patchOverhead;
        push(std::move(action));
        return;
    }
    if (m_pending && !m_pending->patches.empty()) {
        UndoAction action = std::move(*m_pending);
        m_pending.reset();
        m_pendingMask.reset();
        mergePatches(action);
        for (const StoredPatch& p : action.patches)
            action.patchBytes += 4 * qint64(p.width) * p.height + patchOverhead;
        push(std::move(action));
        return;
    }
    m_pending.reset();
    m_pendingMask.reset();
}

void PaintUndoStack::recordReplacement(const Canvas& before, const QString& label)
{
    recordReplacement(std::make_shared<Canvas>(before.clone()), label);
}

void PaintUndoStack::recordReplacement(std::shared_ptr<Canvas> before, const QString& label)
{
    commit();
    if (!before)
        return;
    // The stored canvas must stay private: one that someone else can still reach is copied.
    if (before.use_count() != 1)
        before = std::make_shared<Canvas>(before->clone());
    UndoAction action;
    action.label = label;
    action.replacement = Replacement{std::move(before), nullptr};
    push(std::move(action));
}

void PaintUndoStack::recordFloatingChange(std::optional<FloatingSelection> before,
                                          std::optional<FloatingSelection> after, const QString& label)
{
    commit();
    UndoAction action;
    action.label = label;
    action.floating = FloatingChange{std::move(before), std::move(after)};
    push(std::move(action));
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
    if (action.uniform) {
        undoUniform(*action.uniform, canvas);
        const PixelRect changed = action.uniform->bounds();
        m_redo.push_back(std::move(action));
        trimToByteLimit();
        return changed;
    }
    std::vector<std::vector<RGBA>> after(action.patches.size());
    PixelRect changed = PixelRect::empty;
    for (size_t i = action.patches.size(); i-- > 0;) {
        const StoredPatch& p = action.patches[i];
        after[i] = canvas.copy(p.rect());
        canvas.paste(action.before(p), p.rect());
        changed = changed.united(p.rect());
    }
    action.after = std::move(after);
    m_redo.push_back(std::move(action));
    trimToByteLimit();
    return changed;
}

std::optional<PixelRect> PaintUndoStack::redoRegion(Canvas& canvas)
{
    commit();
    if (m_redo.empty() || m_redo.back().replacement || m_redo.back().floating
        || (!m_redo.back().after && !m_redo.back().uniform))
        return std::nullopt;
    UndoAction action = std::move(m_redo.back());
    m_redo.pop_back();
    if (action.uniform) {
        redoUniform(*action.uniform, canvas);
        const PixelRect changed = action.uniform->bounds();
        m_undo.push_back(std::move(action));
        trimToByteLimit();
        return changed;
    }
    PixelRect changed = PixelRect::empty;
    for (size_t i = 0; i < action.patches.size(); ++i) {
        canvas.paste((*action.after)[i], action.patches[i].rect());
        changed = changed.united(action.patches[i].rect());
    }
    action.after.reset();
    m_undo.push_back(std::move(action));
    trimToByteLimit();
    return changed;
}

bool PaintUndoStack::discardNextRedo()
{
    commit();
    if (m_redo.empty())
        return false;
    m_redo.pop_back();
    return true;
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

}  // namespace qv::paint
