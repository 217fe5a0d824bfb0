#pragma once

#include <optional>

#include <QString>
#include <QStringList>

namespace qv::explorer {

/// How items were marked, and so what a paste of them does: `copy` copies, `cut` moves.
enum class ClipboardMode { copy, cut };

/// The cut and copy marks of the list view: Cut and Copy only mark items; a paste runs the copy or move. Paths are
/// kept standardized (`FilePath::standardized`: "." and ".." resolved lexically, trailing "/" removed, no link
/// followed), in the order given, repeats kept. Equal member by member, order included.
class ClipboardState final {
public:
    ClipboardState() = default;

    const QStringList& urls() const { return m_urls; }
    /// Absent exactly when nothing is marked.
    std::optional<ClipboardMode> mode() const { return m_mode; }
    bool isEmpty() const { return m_urls.isEmpty(); }

    /// Replace the marks; an empty list clears them.
    void copy(const QStringList& urls) { set(urls, ClipboardMode::copy); }
    void cut(const QStringList& urls) { set(urls, ClipboardMode::cut); }
    void clear();
    /// Whether the item is shown dimmed: marked, and marked as cut.
    bool isDimmed(const QString& url) const;
    /// After a paste: cut marks are used up, copied ones can be pasted again.
    void consumeAfterPaste();

    bool operator==(const ClipboardState&) const = default;

private:
    void set(const QStringList& urls, ClipboardMode mode);

    QStringList m_urls;
    std::optional<ClipboardMode> m_mode;
};

}  // namespace qv::explorer
