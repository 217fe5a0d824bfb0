#include "ExplorerApp/PreviewView.h"

#include <algorithm>

#include <QLabel>
#include <QMimeDatabase>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "ExplorerApp/ExplorerIcons.h"
#include "ExplorerApp/PreviewInfo.h"
#include "ExplorerCore/ByteCountText.h"
#include "ExplorerCore/DisplayName.h"
#include "ExplorerCore/FileSystemService.h"
#include "ExplorerCore/PhoneLocation.h"
#include "ExplorerImageIO/PdfPages.h"
#include "ImageIO/PaintFile.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Foundation/WhenFinished.h"

namespace qv::explorerapp {

using explorer::FileEntry;

/// A picture drawn fitted into the widget, centred, never enlarged past twice its size.
class PreviewImageCanvas final : public QWidget {
public:
    explicit PreviewImageCanvas(QWidget* parent) : QWidget(parent) {}
    void setImage(QImage image)
    {
        m_image = std::move(image);
        update();
    }
    const QImage& image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_image.isNull())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QSizeF logical = QSizeF(m_image.size()) / std::max(1.0, devicePixelRatioF());
        QSizeF fitted = logical.scaled(QSizeF(size()) - QSizeF(16, 16), Qt::KeepAspectRatio);
        if (fitted.width() > logical.width() * 2)
            fitted = logical * 2;
        const QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
        painter.drawImage(target, m_image);
    }

private:
    QImage m_image;
};

struct PreviewView::Loaded {
    Content content = Content::unavailable;
    std::optional<FileEntry> entry;
    QImage image;
    QString text;
    int pageCount = 0;
};

namespace {

QMimeType previewMimeType(const FileEntry& entry)
{
    static const QMimeDatabase database;
    if (entry.contentType) {
        const QMimeType type = database.mimeTypeForName(*entry.contentType);
        if (type.isValid())
            return type;
    }
    // By name only: judging by content would open the file here.
    return database.mimeTypeForFile(entry.name, QMimeDatabase::MatchExtension);
}

}  // namespace

PreviewView::PreviewView(Services services, QWidget* parent) : QWidget(parent), m_services(std::move(services))
{
    setObjectName(QStringLiteral("explorer.preview.view"));
    setAccessibleName(L::text("explorer.preview.accessible"));
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);

    m_canvas = new PreviewImageCanvas(this);
    m_canvas->setObjectName(QStringLiteral("explorer.preview.image"));
    m_canvas->setAccessibleName(L::text("explorer.preview.accessible"));
    m_stack->addWidget(m_canvas);

    m_textView = new QPlainTextEdit(this);
    m_textView->setObjectName(QStringLiteral("explorer.preview.text"));
    m_textView->setAccessibleName(L::text("explorer.preview.accessible"));
    m_textView->setReadOnly(true);
    // The preview never takes the keyboard: the keys stay with the listing or the panel.
    m_textView->setFocusPolicy(Qt::NoFocus);
    m_textView->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_textView->setFrameShape(QFrame::NoFrame);
    m_stack->addWidget(m_textView);

    m_iconPage = new QWidget(this);
    m_iconPage->setObjectName(QStringLiteral("explorer.preview.iconPage"));
    auto* iconLayout = new QVBoxLayout(m_iconPage);
    iconLayout->addStretch(1);
    m_iconLabel = new QLabel(m_iconPage);
    m_iconLabel->setObjectName(QStringLiteral("explorer.preview.icon"));
    m_iconLabel->setAccessibleName(L::text("explorer.preview.accessible"));
    m_iconLabel->setAlignment(Qt::AlignCenter);
    iconLayout->addWidget(m_iconLabel);
    m_iconText = new QLabel(m_iconPage);
    m_iconText->setObjectName(QStringLiteral("explorer.preview.iconText"));
    m_iconText->setAccessibleName(L::text("explorer.preview.accessible"));
    m_iconText->setAlignment(Qt::AlignCenter);
    m_iconText->setWordWrap(true);
    m_iconText->setTextFormat(Qt::PlainText);
    iconLayout->addWidget(m_iconText);
    iconLayout->addStretch(1);
    m_stack->addWidget(m_iconPage);

    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("explorer.preview.message"));
    m_message->setAccessibleName(L::text("explorer.preview.accessible"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setForegroundRole(QPalette::PlaceholderText);
    m_stack->addWidget(m_message);
    m_stack->setCurrentWidget(m_message);
}

PreviewView::~PreviewView() = default;

QSize PreviewView::requestBox() const
{
    const double ratio = std::max(1.0, devicePixelRatioF());
    const int w = std::clamp(int(width() * ratio), smallestBox, largestBox);
    const int h = std::clamp(int(height() * ratio), smallestBox, largestBox);
    return QSize(w, h);
}

void PreviewView::setPreviewItem(const std::optional<QString>& path)
{
    if (path == m_path)
        return;
    if (!path) {
        close();
        return;
    }
    m_path = path;
    m_entry.reset();
    m_pageCount = 0;
    m_content = Content::loading;
    const quint64 generation = ++m_generation;
    auto fs = m_services.fs;
    if (!fs) {
        adopt(Loaded{});
        return;
    }
    m_job = runIo([fs, item = *path, box = requestBox(), deadline = m_services.pageDeadline](std::stop_token stop) {
        return std::make_shared<Loaded>(load(*fs, item, box, deadline, stop));
    });
    whenFinished(m_job.future(), this, [this, generation](std::optional<std::shared_ptr<Loaded>> loaded) {
        if (generation != m_generation)
            return;
        adopt(loaded && *loaded ? std::move(**loaded) : Loaded{});
    });
}

void PreviewView::close()
{
    ++m_generation;
    m_job = {};
    m_path.reset();
    m_entry.reset();
    m_pageCount = 0;
    m_iconLines.clear();
    m_content = Content::none;
    m_canvas->setImage(QImage());
    m_textView->clear();
    m_message->clear();
    m_stack->setCurrentWidget(m_message);
}

PreviewView::Loaded PreviewView::load(const explorer::FileSystemService& fs, const QString& path, QSize box,
                                      std::chrono::milliseconds pageDeadline, std::stop_token stop)
{
    Loaded loaded;
    auto entry = fs.entry(path, stop);
    if (!entry)
        return loaded;
    loaded.entry = *entry;
    loaded.content = Content::icon;
    // Folders, and items in a phone's folder (reading one would fetch the whole file through the phone's mount),
    // show their icon.
    if (entry->isDirectory || explorer::PhoneLocation::isInsidePhone(path) || stop.stop_requested())
        return loaded;
    const QMimeType type = previewMimeType(*entry);
    if (type.inherits(QStringLiteral("application/pdf"))) {
        auto page = explorer::PdfPages::firstPage(path, box, pageDeadline, stop);
        if (!page) {
            loaded.content = Content::unavailable;
            return loaded;
        }
        loaded.content = Content::page;
        loaded.image = std::move(page->image);
        loaded.pageCount = page->pageCount;
        return loaded;
    }
    if (type.name().startsWith(u"image/")) {
        auto image = image::PaintFile::readFitting(path, box);
        if (!image || image->isNull()) {
            loaded.content = Content::unavailable;
            return loaded;
        }
        loaded.content = Content::image;
        loaded.image = std::move(*image);
        return loaded;
    }
    if (type.inherits(QStringLiteral("text/plain"))) {
        auto text = fs.readTextPrefix(path, textPrefixBytes, stop);
        if (!text) {
            loaded.content = Content::unavailable;
            return loaded;
        }
        if (*text) {
            loaded.content = Content::text;
            loaded.text = std::move(**text);
        }
        return loaded;
    }
    return loaded;
}

void PreviewView::adopt(Loaded loaded)
{
    m_content = loaded.content;
    m_entry = std::move(loaded.entry);
    m_pageCount = loaded.pageCount;
    switch (m_content) {
    case Content::image:
    case Content::page:
        m_canvas->setImage(std::move(loaded.image));
        m_stack->setCurrentWidget(m_canvas);
        break;
    case Content::text:
        m_textView->setPlainText(loaded.text);
        m_stack->setCurrentWidget(m_textView);
        break;
    case Content::icon:
        showIcon();
        break;
    default:
        m_content = Content::unavailable;
        showMessage();
        break;
    }
    if (m_path)
        Q_EMIT contentShown(*m_path, m_content);
}

void PreviewView::showIcon()
{
    if (!m_entry) {
        showMessage();
        return;
    }
    const FileEntry& entry = *m_entry;
    const QLocale locale = PreviewInfo::interfaceLocale();
    m_iconLines = {PreviewInfo::nameText(entry), KindDescription::text(entry, locale)};
    if (entry.size && !entry.isDirectory)
        m_iconLines.append(explorer::ByteCountText::text(*entry.size, locale));
    if (entry.modified)
        m_iconLines.append(PreviewInfo::dateText(*entry.modified, locale));
    const int side = 128;
    m_iconLabel->setPixmap(ExplorerIcons::shared().icon(entry).icon.pixmap(QSize(side, side), devicePixelRatioF()));
    m_iconText->setText(m_iconLines.join(u'\n'));
    m_stack->setCurrentWidget(m_iconPage);
}

void PreviewView::showMessage()
{
    m_message->setText(L::text("explorer.preview.unavailable"));
    m_stack->setCurrentWidget(m_message);
}

void PreviewView::applyLanguage()
{
    setAccessibleName(L::text("explorer.preview.accessible"));
    for (QWidget* widget :
         {static_cast<QWidget*>(m_canvas), static_cast<QWidget*>(m_textView), static_cast<QWidget*>(m_iconLabel),
          static_cast<QWidget*>(m_iconText), static_cast<QWidget*>(m_message)})
        widget->setAccessibleName(L::text("explorer.preview.accessible"));
    if (m_content == Content::icon)
        showIcon();
    else if (m_content == Content::unavailable)
        showMessage();
}

QImage PreviewView::image() const
{
    return m_canvas->image();
}

QString PreviewView::text() const
{
    return m_textView->toPlainText();
}

QString PreviewView::message() const
{
    return m_message->text();
}

}  // namespace qv::explorerapp

#include "moc_PreviewView.cpp"
