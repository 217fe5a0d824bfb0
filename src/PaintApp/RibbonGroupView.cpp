#include "PaintApp/RibbonGroupView.h"

#include <QBoxLayout>
#include <QLabel>

#include "PaintApp/RibbonSplitButton.h"
#include "QuorvelleUI/SystemPalette.h"

namespace qv::paintapp {

RibbonGroupView::RibbonGroupView(const QString& title, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ribbon.group"));
    setAccessibleName(title);

    m_contentWidget = new QWidget(this);
    m_contentWidget->setObjectName(QStringLiteral("content"));
    m_contentWidget->setAccessibleName(title);
    m_contentWidget->setFixedHeight(74);
    m_contentWidget->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_content = new QHBoxLayout(m_contentWidget);
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(2);
    m_content->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    m_label = new QLabel(title, this);
    m_label->setObjectName(QStringLiteral("caption"));
    m_label->setAccessibleName(title);
    m_label->setFont(RibbonSplitButton::titleFont());
    m_label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    m_label->setFixedHeight(14);
    m_label->setMinimumWidth(0);
    m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, qv::ui::SystemPalette::color(qv::ui::SystemColor::secondaryLabel));
    m_label->setPalette(palette);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(0);
    layout->addWidget(m_contentWidget, 0, Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(m_label);
    setFixedHeight(92);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void RibbonGroupView::addSmallButtons(const QList<QWidget*>& views)
{
    for (qsizetype start = 0; start < views.size(); start += 3) {
        auto* column = new QWidget(m_contentWidget);
        column->setObjectName(QStringLiteral("column"));
        auto* stack = new QVBoxLayout(column);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(2);
        stack->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        for (qsizetype i = start; i < std::min(start + 3, views.size()); ++i)
            stack->addWidget(views[i], 0, Qt::AlignLeft);
        m_content->addWidget(column, 0, Qt::AlignTop);
    }
}

}  // namespace qv::paintapp

#include "moc_RibbonGroupView.cpp"
