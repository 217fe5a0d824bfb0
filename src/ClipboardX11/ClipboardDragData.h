#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QMimeData>
#include <QUrl>

#include "Clipboard/ClipboardItem.h"
#include "Clipboard/ClipboardSettings.h"

namespace qv::clipboard {

/// A private folder for the files of dragged images: made with mkdtemp (0700) under
/// $XDG_RUNTIME_DIR/quorvelle/drag/ on first use, so the history still never reaches a disk; removed with its files
/// by `remove()` and at destruction.
class DragFolder final {
public:
    ~DragFolder();
    /// None when there is no runtime folder or it cannot be made.
    std::optional<QString> path();
    void remove();

private:
    QString m_path;
};

/// What dragged rows carry: texts as text (rich text as its plain text), the first file of each files row as a
/// URI list, and images as the first image's captured bytes under their own type plus a URI list of files written
/// only when a target asks for that list. Main thread only.
class ClipboardDragData final : public QMimeData {
    Q_OBJECT
public:
    /// None for an oversized row or nothing to drag.
    static std::unique_ptr<ClipboardDragData> make(const QList<ClipboardItem>& items, DragImageFormat format,
                                                   std::shared_ptr<DragFolder> folder);

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;
    /// The image files written so far.
    const QList<QUrl>& writtenFiles() const { return m_written; }

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    ClipboardDragData() = default;
    QList<QUrl> writeImages() const;

    QList<QByteArray> m_images;
    DragImageFormat m_format = DragImageFormat::png;
    std::shared_ptr<DragFolder> m_folder;
    mutable bool m_wrote = false;
    mutable QList<QUrl> m_written;
};

}  // namespace qv::clipboard
