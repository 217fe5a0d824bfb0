#include "QuorvelleUI/RebuildingPane.h"

#include <QApplication>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace qv::ui {

RebuildingPane::RebuildingPane(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("pane.scroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    layout->addWidget(m_scroll);
}

RebuildingPane::~RebuildingPane() = default;

QWidget* RebuildingPane::content() const
{
    return m_scroll->widget();
}

void RebuildingPane::rebuild()
{
    QString focused;
    const int scrolled = m_scroll->verticalScrollBar()->value();
    if (QWidget* old = m_scroll->widget()) {
        if (QWidget* focus = QApplication::focusWidget(); focus && old->isAncestorOf(focus))
            focused = focus->objectName();
        // Taken out now, deleted later: the control whose signal asked for this is still running.
        m_scroll->takeWidget()->deleteLater();
    }
    QWidget* fresh = buildContent();
    // Heard by the page's own name (set by then, in the page's language), never by its object name.
    m_scroll->setAccessibleName(accessibleName());
    m_scroll->setWidget(fresh);
    if (!focused.isEmpty()) {
        if (auto* again = fresh->findChild<QWidget*>(focused))
            again->setFocus();
    }
    if (scrolled > 0) {
        // The new content's height is known only once its layout ran.
        QTimer::singleShot(0, this, [this, scrolled, content = QPointer<QWidget>(fresh)] {
            if (content && m_scroll->widget() == content)
                m_scroll->verticalScrollBar()->setValue(scrolled);
        });
    }
}

}  // namespace qv::ui

#include "moc_RebuildingPane.cpp"
