#include "ExplorerApp/OperationReportView.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "QuorvelleCore/Foundation/L.h"

namespace qv::explorerapp {

int OperationReportView::scrollHeight(qsizetype rows)
{
    if (rows <= 0)
        return 0;
    if (rows >= 7)
        return 160;
    return int(rows) * 34 + 4;
}

OperationReportView::OperationReportView(QList<OperationReportRow> rows, qsizetype skippedCount, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("explorer.report"));
    setAccessibleName(L::text("explorer.report.list"));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(8);
    layout->setContentsMargins(0, 0, 0, 0);
    if (skippedCount >= 1) {
        auto* skipped = new QLabel(L::count("explorer.report.skipped", skippedCount), this);
        skipped->setObjectName(QStringLiteral("explorer.report.skipped"));
        skipped->setAccessibleName(skipped->text());
        skipped->setForegroundRole(QPalette::PlaceholderText);
        layout->addWidget(skipped);
    }
    if (!rows.isEmpty()) {
        auto* scroll = new QScrollArea(this);
        scroll->setObjectName(QStringLiteral("explorer.report.scroll"));
        scroll->setAccessibleName(L::text("explorer.report.list"));
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidgetResizable(true);
        scroll->setFixedHeight(scrollHeight(rows.size()));
        auto* content = new QWidget;
        auto* list = new QVBoxLayout(content);
        list->setSpacing(6);
        list->setContentsMargins(0, 2, 0, 2);
        QFont small = font();
        small.setPointSizeF(std::max(1.0, small.pointSizeF() - 2));
        QFont medium = small;
        medium.setWeight(QFont::Medium);
        int index = 0;
        for (const OperationReportRow& row : rows) {
            auto* name = new QLabel(content);
            name->setObjectName(QStringLiteral("explorer.report.name.%1").arg(index));
            name->setFont(medium);
            name->setText(QFontMetrics(medium).elidedText(row.name, Qt::ElideMiddle, 330));
            name->setAccessibleName(row.name);
            auto* reason = new QLabel(row.reason, content);
            reason->setObjectName(QStringLiteral("explorer.report.reason.%1").arg(index));
            reason->setFont(small);
            reason->setForegroundRole(QPalette::PlaceholderText);
            reason->setAccessibleName(row.reason);
            reason->setWordWrap(true);
            auto* item = new QVBoxLayout;
            item->setSpacing(1);
            item->addWidget(name);
            item->addWidget(reason);
            list->addLayout(item);
            ++index;
        }
        list->addStretch(1);
        scroll->setWidget(content);
        layout->addWidget(scroll);
    }
    setFixedWidth(360);
}

}  // namespace qv::explorerapp

#include "moc_OperationReportView.cpp"
