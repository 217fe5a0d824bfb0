#include "PaintApp/ProgressSheet.h"

#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "QuorvelleCore/Foundation/L.h"

namespace qv::paintapp {

ProgressSheet::ProgressSheet(QWidget* window) : QWidget(window), m_label(new QLabel(this))
{
    setObjectName(QStringLiteral("paint.progressSheet"));
    setAutoFillBackground(true);
    m_label->setObjectName(QStringLiteral("paint.progressSheet.label"));
    auto* bar = new QProgressBar(this);
    bar->setObjectName(QStringLiteral("paint.progressSheet.indicator"));
    bar->setAccessibleName(L::string(QStringLiteral("paint.progress.indicator")));
    bar->setRange(0, 0);
    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(m_label, 0, Qt::AlignHCenter);
    layout->addWidget(bar, 0, Qt::AlignHCenter);
    layout->addStretch();
    window->installEventFilter(this);
    setGeometry(window->rect());
    raise();
}

void ProgressSheet::setText(const QString& text)
{
    m_label->setText(text);
    // What the sheet waits for is what assistive tools read for it.
    m_label->setAccessibleName(text);
    setAccessibleName(text);
}

QString ProgressSheet::text() const
{
    return m_label->text();
}

bool ProgressSheet::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

}  // namespace qv::paintapp

#include "moc_ProgressSheet.cpp"
