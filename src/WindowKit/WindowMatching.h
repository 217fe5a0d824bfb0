#pragma once

#include <optional>

#include <QList>
#include <QRectF>
#include <QString>

namespace qv::windowkit {

/// Pairs one process's accessibility windows with its window-list entries. Pure: no platform call,
/// no state. The window service calls it once per process inside every listing.
class WindowMatching final {
public:
    /// One element of the process's accessibility window list.
    struct AXWindowDescriptor {
        /// Position in the list as the caller read it; the element's identity in the results.
        qsizetype index = 0;
        /// The window number the element reported, when it could.
        std::optional<quint32> id;
        /// Position and size, when both could be read.
        std::optional<QRectF> frame;
        friend bool operator==(const AXWindowDescriptor& a, const AXWindowDescriptor& b);
    };

    /// One window-list entry of the same process.
    struct CGWindowDescriptor {
        quint32 id = 0;
        QRectF bounds;
        friend bool operator==(const CGWindowDescriptor& a, const CGWindowDescriptor& b);
    };

    /// One result row; at least one field is present. Both: the entry has that element. Only `cgID`:
    /// the entry has no element. Only `axIndex`: an element no entry could be paired with.
    struct WindowMatch {
        std::optional<qsizetype> axIndex;
        std::optional<quint32> cgID;
        friend bool operator==(const WindowMatch&, const WindowMatch&) = default;
    };

    /// Edge tolerance of the second frame pass, inclusive.
    static constexpr qreal frameTolerance = 2.0;

    WindowMatching() = delete;

    /// Pairs by window number, then by exact frame, then by frame within the tolerance. Both inputs
    /// in their list order, which decides the tie-breaks. One row per entry in entry order, then one
    /// per unpaired element without a number, in element order.
    static QList<WindowMatch> match(const QList<AXWindowDescriptor>& axWindows,
                                    const QList<CGWindowDescriptor>& cgEntries);

    /// Whether a window whose subrole cannot be read should count as a standard window: a title that is
    /// not blank, or a frame at least 100 by 100.
    static bool looksLikeDocumentWindow(const QString& title, const QRectF& frame);
};

}  // namespace qv::windowkit
