#include "ExplorerApp/PreviewPaneController.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "ExplorerApp/ExplorerIcons.h"
#include "ExplorerApp/PreviewView.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Foundation/WhenFinished.h"

namespace qv::explorerapp {

using explorer::CommandID;
using explorer::ContentClass;
using explorer::FileEntry;

/// One line of text cut to the width it is given, in the middle or at the end.
class PreviewElidedLabel final : public QWidget {
public:
    PreviewElidedLabel(Qt::TextElideMode mode, Qt::Alignment alignment, QWidget* parent)
        : QWidget(parent), m_mode(mode), m_alignment(alignment)
    {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    void setText(const QString& text)
    {
        // A line break in a value (a folder's name may hold one) is drawn as a space: a row is one line.
        m_text = text;
        m_text.replace(u'\n', u' ').replace(u'\r', u' ');
        updateGeometry();
        update();
    }
    QString text() const { return m_text; }
    QSize sizeHint() const override
    {
        return QSize(std::min(fontMetrics().horizontalAdvance(m_text), 240), fontMetrics().height());
    }
    QSize minimumSizeHint() const override { return QSize(0, fontMetrics().height()); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        painter.drawText(rect(), int(m_alignment | Qt::AlignVCenter),
                         fontMetrics().elidedText(m_text, m_mode, width()));
    }

private:
    Qt::TextElideMode m_mode;
    Qt::Alignment m_alignment;
    QString m_text;
};

namespace {

void previewSingleShot(std::chrono::nanoseconds delay, QObject* context, std::function<void()> fire)
{
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(std::max(delay, std::chrono::nanoseconds(0)));
    QTimer::singleShot(ms, context, std::move(fire));
}

QFont previewSmallFont(const QFont& base)
{
    QFont font = base;
    font.setPointSizeF(std::max(6.0, base.pointSizeF() * 0.85));
    return font;
}

}  // namespace

IoJob<explorer::Metadata> PreviewPaneController::readMetadata(const QString& path, ContentClass kind)
{
    return runIo([path, kind](std::stop_token stop) { return PreviewInfo::readMetadata(path, kind, stop); });
}

PreviewPaneController::PreviewPaneController(Services services, QWidget* parent)
    : QWidget(parent), m_services(std::move(services))
{
    if (!m_services.schedule)
        m_services.schedule = previewSingleShot;
    if (!m_services.readMetadata)
        m_services.readMetadata = &PreviewPaneController::readMetadata;
    if (!m_services.makePreviewView) {
        auto fs = m_services.fs;
        m_services.makePreviewView = [fs](QWidget* parent) {
            return new PreviewView(PreviewView::Services{fs, std::chrono::milliseconds(5000)}, parent);
        };
    }
    if (!m_services.kind)
        m_services.kind = [](const FileEntry& entry) {
            return KindDescription::text(entry, PreviewInfo::interfaceLocale());
        };

    setObjectName(QStringLiteral("explorer.preview.pane"));
    setAccessibleName(L::text("explorer.preview.pane.accessible"));
    setAttribute(Qt::WA_OpaquePaintEvent);

    m_previewArea = new QWidget(this);
    m_previewArea->setObjectName(QStringLiteral("explorer.preview.area"));
    m_previewArea->setAccessibleName(L::text("explorer.preview.accessible"));
    m_previewArea->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    auto* areaLayout = new QVBoxLayout(m_previewArea);
    areaLayout->setContentsMargins(12, 0, 12, 0);
    m_placeholder = new QLabel(m_previewArea);
    m_placeholder->setObjectName(QStringLiteral("explorer.preview.placeholder"));
    m_placeholder->setAccessibleName(L::text("explorer.preview.placeholder.accessible"));
    m_placeholder->setAlignment(Qt::AlignCenter);
    m_placeholder->setWordWrap(true);
    m_placeholder->setTextFormat(Qt::PlainText);
    m_placeholder->setForegroundRole(QPalette::PlaceholderText);
    m_placeholder->setMaximumHeight(m_placeholder->fontMetrics().lineSpacing() * 3 + 2);
    areaLayout->addWidget(m_placeholder, 0, Qt::AlignCenter);

    buildInfo();

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(m_previewArea, 1);
    stack->addWidget(m_info, 0);

    showPlaceholder(QStringLiteral("explorer.preview.empty"), 0);
}

PreviewPaneController::~PreviewPaneController()
{
    cancelPending();
    cancelMetadata();
}

void PreviewPaneController::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().color(QPalette::Window));
}

void PreviewPaneController::buildInfo()
{
    m_info = new QWidget(this);
    m_info->setObjectName(QStringLiteral("explorer.preview.info"));
    m_info->setAccessibleName(L::text("explorer.preview.info.accessible"));
    m_info->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* layout = new QVBoxLayout(m_info);
    layout->setContentsMargins(12, 8, 12, 12);
    layout->setSpacing(8);

    m_nameLabel = new QLabel(m_info);
    m_nameLabel->setObjectName(QStringLiteral("explorer.preview.name"));
    m_nameLabel->setAccessibleName(L::text("explorer.preview.name.accessible"));
    m_nameLabel->setTextFormat(Qt::PlainText);
    m_nameLabel->setWordWrap(true);
    QFont bold = m_nameLabel->font();
    bold.setBold(true);
    m_nameLabel->setFont(bold);
    m_nameLabel->setMaximumHeight(m_nameLabel->fontMetrics().lineSpacing() * 2 + 2);
    m_nameLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(m_nameLabel);

    auto* rows = new QWidget(m_info);
    rows->setObjectName(QStringLiteral("explorer.preview.rows"));
    rows->setAccessibleName(L::text("explorer.preview.info.accessible"));
    m_rows = new QVBoxLayout(rows);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(3);
    layout->addWidget(rows);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_propertiesButton = new QPushButton(L::text("explorer.menu.properties"), m_info);
    m_propertiesButton->setObjectName(QStringLiteral("explorer.preview.properties"));
    m_propertiesButton->setAccessibleName(L::text("explorer.menu.properties"));
    m_shareButton = new QPushButton(L::text("explorer.menu.share"), m_info);
    m_shareButton->setObjectName(QStringLiteral("explorer.preview.share"));
    m_shareButton->setAccessibleName(L::text("explorer.menu.share"));
    for (QPushButton* button : {m_propertiesButton, m_shareButton}) {
        button->setFont(previewSmallFont(button->font()));
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    layout->addLayout(buttons);
    connect(m_propertiesButton, &QPushButton::clicked, this,
            [this] { buttonPressed(CommandID::properties, m_propertiesButton); });
    connect(m_shareButton, &QPushButton::clicked, this, [this] { buttonPressed(CommandID::share, m_shareButton); });
    m_info->hide();
}

void PreviewPaneController::buttonPressed(CommandID command, QPushButton* button)
{
    Q_EMIT commandRequested(command, button->rect(), button);
}

void PreviewPaneController::cancelPending()
{
    m_pending = false;
    ++m_pendingGeneration;
}

void PreviewPaneController::cancelMetadata()
{
    ++m_metadataGeneration;
    m_metadataJob = {};
}

void PreviewPaneController::showSelection(const QList<FileEntry>& entries, bool isVisible)
{
    showSelection(entries.size(), entries.size() == 1 ? &entries.front() : nullptr, isVisible);
}

void PreviewPaneController::showSelection(qsizetype count, const FileEntry* single, bool isVisible)
{
    cancelPending();
    if (!isVisible) {
        teardown();
        return;
    }
    if (count != 1 || !single) {
        teardown();
        showPlaceholder(
            count <= 0 ? QStringLiteral("explorer.preview.empty") : QStringLiteral("explorer.preview.multiple"), count);
        return;
    }
    const FileEntry& entry = *single;
    if (!m_shownEntry || *m_shownEntry != entry)
        showInfo(entry);
    if (m_shownURL == entry.id)
        return;
    m_pending = true;
    const quint64 generation = m_pendingGeneration;
    m_services.schedule(presentationDelay, this, [self = QPointer(this), generation, entry] {
        if (!self || generation != self->m_pendingGeneration)
            return;
        self->m_pending = false;
        self->present(entry.id);
        if (self->m_showsDetails && self->m_shownURL == entry.id)
            self->loadMetadata(entry);
    });
}

void PreviewPaneController::showInfo(const FileEntry& entry)
{
    if (!m_shownEntry || m_shownEntry->id != entry.id) {
        cancelMetadata();
        m_metadataLines.clear();
    }
    m_shownEntry = entry;
    m_placeholder->hide();
    m_nameLabel->setText(PreviewInfo::nameText(entry));
    m_nameLabel->setToolTip(PreviewInfo::nameToolTip(entry));
    m_fixedRows = rows(entry);
    rebuildGrid();
    m_info->setVisible(m_showsDetails);
}

QList<PreviewRow> PreviewPaneController::rows(const FileEntry& entry) const
{
    return PreviewInfo::fixedRows(entry, m_services.kind(entry), PreviewInfo::interfaceLocale());
}

void PreviewPaneController::rebuildGrid()
{
    m_rowLabels.clear();
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QWidget* row = item->widget())
            delete row;
        delete item;
    }
    const QList<PreviewRow> pairs = m_fixedRows + PreviewInfo::metadataRows(m_metadataLines);
    QWidget* rowsWidget = m_rows->parentWidget();
    for (const PreviewRow& pair : pairs) {
        auto* row = new QWidget(rowsWidget);
        row->setObjectName(QStringLiteral("explorer.preview.row"));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        const QString labelText = L::string(pair.labelKey);
        auto* label = new PreviewElidedLabel(Qt::ElideRight, Qt::AlignRight, row);
        label->setObjectName(QStringLiteral("explorer.preview.row.label"));
        label->setAccessibleName(labelText);
        label->setFont(previewSmallFont(font()));
        label->setForegroundRole(QPalette::PlaceholderText);
        label->setFixedWidth(labelWidth);
        label->setText(labelText);
        auto* value = new PreviewElidedLabel(Qt::ElideMiddle, Qt::AlignLeft, row);
        value->setObjectName(QStringLiteral("explorer.preview.row.value"));
        value->setAccessibleName(labelText);
        value->setFont(previewSmallFont(font()));
        value->setText(pair.value);
        value->setToolTip(pair.value);
        value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        layout->addWidget(label);
        layout->addWidget(value, 1);
        m_rows->addWidget(row);
        m_rowLabels.append(qMakePair(label, value));
    }
}

QList<QPair<QString, QString>> PreviewPaneController::rowTexts() const
{
    QList<QPair<QString, QString>> texts;
    for (const auto& [label, value] : m_rowLabels)
        texts.append({label->text(), value->text()});
    return texts;
}

void PreviewPaneController::present(const QString& path)
{
    if (!m_previewView) {
        m_previewView = m_services.makePreviewView(m_previewArea);
        if (m_previewView) {
            m_previewView->setParent(m_previewArea);
            m_previewArea->layout()->addWidget(m_previewView);
        }
    }
    if (!m_previewView) {
        // The information section stays; the next presentation tries again.
        m_placeholderKey = QStringLiteral("explorer.preview.unavailable");
        m_placeholderCount = 0;
        m_placeholder->setText(placeholderTextFor());
        m_placeholder->show();
        return;
    }
    m_shownURL = path;
    m_placeholder->hide();
    m_previewView->show();
    m_previewView->setPreviewItem(path);
}

void PreviewPaneController::loadMetadata(const FileEntry& entry)
{
    if (!PreviewInfo::readsMetadata(entry))
        return;
    cancelMetadata();
    const quint64 generation = m_metadataGeneration;
    const QString url = entry.id;
    const ContentClass kind = explorer::contentClassOf(entry.contentType);
    ++m_metadataReads;
    m_metadataJob = m_services.readMetadata(url, kind);
    whenFinished(m_metadataJob.future(), this,
                 [this, generation, url, kind](std::optional<explorer::Metadata> metadata) {
                     if (generation != m_metadataGeneration || !m_shownEntry || m_shownEntry->id != url)
                         return;
                     m_metadataLines =
                         metadata ? explorer::FileMetadata::lines(*metadata, kind, PreviewInfo::interfaceLocale(),
                                                                  [](const QString& key) { return L::string(key); })
                                  : QList<explorer::MetadataLine>();
                     rebuildGrid();
                 });
}

void PreviewPaneController::setShowsDetails(bool shows)
{
    if (shows == m_showsDetails)
        return;
    m_showsDetails = shows;
    if (!m_shownEntry)
        return;
    m_info->setVisible(shows);
    if (shows && m_shownURL)
        loadMetadata(*m_shownEntry);
}

void PreviewPaneController::showPlaceholder(const QString& key, qsizetype count)
{
    m_placeholderKey = key;
    m_placeholderCount = count;
    m_placeholder->setText(placeholderTextFor());
    m_placeholder->show();
    m_info->hide();
    m_shownEntry.reset();
}

QString PreviewPaneController::placeholderTextFor() const
{
    const QString text = L::string(m_placeholderKey);
    return m_placeholderKey == u"explorer.preview.multiple" ? text.arg(m_placeholderCount) : text;
}

void PreviewPaneController::applyLanguage()
{
    setAccessibleName(L::text("explorer.preview.pane.accessible"));
    m_previewArea->setAccessibleName(L::text("explorer.preview.accessible"));
    m_placeholder->setAccessibleName(L::text("explorer.preview.placeholder.accessible"));
    m_info->setAccessibleName(L::text("explorer.preview.info.accessible"));
    m_nameLabel->setAccessibleName(L::text("explorer.preview.name.accessible"));
    m_placeholder->setText(placeholderTextFor());
    m_propertiesButton->setText(L::text("explorer.menu.properties"));
    m_propertiesButton->setAccessibleName(L::text("explorer.menu.properties"));
    m_shareButton->setText(L::text("explorer.menu.share"));
    m_shareButton->setAccessibleName(L::text("explorer.menu.share"));
    if (m_previewView)
        m_previewView->applyLanguage();
    if (m_shownEntry) {
        m_fixedRows = rows(*m_shownEntry);
        rebuildGrid();
    }
}

void PreviewPaneController::teardown()
{
    cancelPending();
    cancelMetadata();
    m_shownURL.reset();
    m_shownEntry.reset();
    if (m_previewView) {
        m_previewView->close();
        delete m_previewView.data();
    }
    m_info->hide();
}

QString PreviewPaneController::placeholderText() const
{
    return m_placeholder->text();
}

bool PreviewPaneController::isPlaceholderShown() const
{
    return !m_placeholder->isHidden();
}

bool PreviewPaneController::isInfoShown() const
{
    return !m_info->isHidden();
}

QString PreviewPaneController::nameText() const
{
    return m_nameLabel->text();
}

QString PreviewPaneController::nameToolTip() const
{
    return m_nameLabel->toolTip();
}

}  // namespace qv::explorerapp

#include "moc_PreviewPaneController.cpp"
