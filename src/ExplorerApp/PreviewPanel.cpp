#include "ExplorerApp/PreviewPanel.h"

#include <algorithm>

#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "ExplorerApp/PreviewView.h"
#include "ExplorerCore/DisplayName.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::explorerapp {

PreviewPanel::PreviewPanel(std::shared_ptr<const explorer::FileSystemService> fs, QWidget* parent)
    : QWidget(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("explorer.preview.panel"));
    setAccessibleName(L::text("explorer.preview.panel.accessible"));
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->setSpacing(4);
    m_view = new PreviewView(PreviewView::Services{std::move(fs), std::chrono::milliseconds(5000)}, this);
    layout->addWidget(m_view, 1);
    m_position = new QLabel(this);
    m_position->setObjectName(QStringLiteral("explorer.preview.panel.position"));
    m_position->setAccessibleName(L::text("explorer.preview.panel.accessible"));
    m_position->setAlignment(Qt::AlignCenter);
    m_position->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(m_position);
    resize(640, 520);
}

PreviewPanel::~PreviewPanel() = default;

void PreviewPanel::setItems(const QStringList& items)
{
    m_items = items;
    m_index = 0;
    showCurrent();
}

std::optional<QString> PreviewPanel::currentItem() const
{
    if (m_index < 0 || m_index >= m_items.size())
        return std::nullopt;
    return m_items[m_index];
}

void PreviewPanel::step(int by)
{
    const qsizetype next = std::clamp<qsizetype>(m_index + by, 0, std::max<qsizetype>(m_items.size() - 1, 0));
    if (next == m_index)
        return;
    m_index = next;
    showCurrent();
}

void PreviewPanel::showCurrent()
{
    const std::optional<QString> item = currentItem();
    m_view->setPreviewItem(item);
    // A title is one line: a line feed in the name shows as its symbol, as the listing shows it.
    setWindowTitle(item ? explorer::DisplayName::onOneLine(FileNameCodec::displayed(QFileInfo(*item).fileName()))
                        : QString());
    m_position->setText(m_items.size() > 1
                            ? L::text("explorer.preview.panel.position").arg(m_index + 1).arg(m_items.size())
                            : QString());
}

void PreviewPanel::keyPressEvent(QKeyEvent* event)
{
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Space:
        Q_EMIT closeRequested();
        return;
    case Qt::Key_Left:
    case Qt::Key_Up:
        step(-1);
        return;
    case Qt::Key_Right:
    case Qt::Key_Down:
        step(1);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void PreviewPanel::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        Q_EMIT hidden();
}

void PreviewPanel::applyLanguage()
{
    setAccessibleName(L::text("explorer.preview.panel.accessible"));
    m_position->setAccessibleName(L::text("explorer.preview.panel.accessible"));
    m_view->applyLanguage();
    m_position->setText(m_items.size() > 1
                            ? L::text("explorer.preview.panel.position").arg(m_index + 1).arg(m_items.size())
                            : QString());
}

}  // namespace qv::explorerapp

#include "moc_PreviewPanel.cpp"
