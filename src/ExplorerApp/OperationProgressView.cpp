#include "ExplorerApp/OperationProgressView.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "ExplorerApp/OperationProgressModel.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::explorerapp {

namespace {
constexpr int kProgressBarScale = 1000;
}

OperationProgressView::OperationProgressView(OperationProgressModel* model, QWidget* parent)
    : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("explorer.progress"));
    setAccessibleName(model ? model->title() : QString());
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->setContentsMargins(20, 20, 20, 20);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("explorer.progress.title"));
    QFont headline = m_title->font();
    headline.setBold(true);
    m_title->setFont(headline);
    m_subtitle = new QLabel(this);
    m_subtitle->setObjectName(QStringLiteral("explorer.progress.subtitle"));
    m_subtitle->setForegroundRole(QPalette::PlaceholderText);
    m_subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("explorer.progress.bar"));
    m_bar->setTextVisible(false);
    m_cancel = new QPushButton(L::text("explorer.progress.cancel"), this);
    m_cancel->setObjectName(QStringLiteral("explorer.progress.cancel"));
    m_cancel->setAccessibleName(m_cancel->text());
    m_cancel->setShortcut(QKeySequence(Qt::Key_Escape));
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(m_cancel);
    layout->addWidget(m_title);
    layout->addWidget(m_subtitle);
    layout->addWidget(m_bar);
    layout->addLayout(row);
    setFixedWidth(420);
    connect(m_cancel, &QPushButton::clicked, this, &OperationProgressView::cancelRequested);
    if (model)
        connect(model, &OperationProgressModel::changed, this, &OperationProgressView::refresh);
    refresh();
}

void OperationProgressView::refresh()
{
    if (!m_model)
        return;
    m_title->setText(m_model->title());
    m_title->setAccessibleName(m_model->title());
    const QString subtitle = m_model->subtitle().text();
    const int width = std::max(1, 420 - 40);
    m_subtitle->setText(m_subtitle->fontMetrics().elidedText(subtitle, Qt::ElideMiddle, width));
    m_subtitle->setAccessibleName(subtitle);
    if (const auto fraction = m_model->fraction()) {
        m_bar->setRange(0, kProgressBarScale);
        m_bar->setValue(int(*fraction * kProgressBarScale));
    } else {
        m_bar->setRange(0, 0);
    }
    m_bar->setAccessibleName(m_model->title());
    m_cancel->setEnabled(!m_model->isCancelling());
}

}  // namespace qv::explorerapp

#include "moc_OperationProgressView.cpp"
