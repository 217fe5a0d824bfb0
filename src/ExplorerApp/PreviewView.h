#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include <QImage>
#include <QString>
#include <QWidget>

#include "ExplorerCore/FileEntry.h"
#include "QuorvelleCore/Foundation/IoPool.h"

class QLabel;
class QPlainTextEdit;
class QStackedLayout;

namespace qv::explorer {
class FileSystemService;
}

namespace qv::explorerapp {

class PreviewImageCanvas;

/// The preview of one item, the stand-in for the system's preview view, which Linux has not: an image fitted to
/// the view (through the image layer's scaled, size-checked read), the first page of a PDF, the first 256 KiB of a
/// text file, or for anything else its large icon with name, kind, size and date. It shows no audio, video or
/// office documents. Everything is read on the I/O pool; a newer item stops the older read, whose answer is
/// dropped. What cannot be shown gets the "explorer.preview.unavailable" text.
class PreviewView final : public QWidget {
    Q_OBJECT
public:
    enum class Content { none, loading, image, page, text, icon, unavailable };

    struct Services {
        std::shared_ptr<const explorer::FileSystemService> fs;
        /// How long a PDF page may take to render before it is given up.
        std::chrono::milliseconds pageDeadline{5000};
    };

    static constexpr qint64 textPrefixBytes = 256 * 1024;
    /// The box asked of image and PDF readers, in pixels: the view's size within these bounds.
    static constexpr int smallestBox = 256;
    static constexpr int largestBox = 2048;

    explicit PreviewView(Services services, QWidget* parent = nullptr);
    ~PreviewView() override;

    /// Shows the item at `path`; the same path again reads nothing. None empties the view.
    void setPreviewItem(const std::optional<QString>& path);
    std::optional<QString> previewItem() const { return m_path; }
    /// Stops the read and empties the view.
    void close();
    void applyLanguage();

    Content content() const { return m_content; }
    /// The picture shown (image or page), the text shown, the lines beside the icon, the message shown.
    QImage image() const;
    QString text() const;
    QStringList iconLines() const { return m_iconLines; }
    QString message() const;
    /// The PDF's page count, 0 for anything else.
    int pageCount() const { return m_pageCount; }

Q_SIGNALS:
    /// The item's content is shown (or found unshowable).
    void contentShown(const QString& path, qv::explorerapp::PreviewView::Content content);

private:
    struct Loaded;
    static Loaded load(const explorer::FileSystemService& fs, const QString& path, QSize box,
                       std::chrono::milliseconds pageDeadline, std::stop_token stop);
    void adopt(Loaded loaded);
    void showIcon();
    void showMessage();
    QSize requestBox() const;

    Services m_services;
    std::optional<QString> m_path;
    Content m_content = Content::none;
    std::optional<explorer::FileEntry> m_entry;
    QStringList m_iconLines;
    int m_pageCount = 0;
    quint64 m_generation = 0;
    IoJob<std::shared_ptr<Loaded>> m_job;

    QStackedLayout* m_stack = nullptr;
    PreviewImageCanvas* m_canvas = nullptr;
    QPlainTextEdit* m_textView = nullptr;
    QWidget* m_iconPage = nullptr;
    QLabel* m_iconLabel = nullptr;
    QLabel* m_iconText = nullptr;
    QLabel* m_message = nullptr;
};

}  // namespace qv::explorerapp
