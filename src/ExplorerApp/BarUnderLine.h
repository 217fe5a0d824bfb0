#pragma once

#include <QBoxLayout>
#include <QFrame>
#include <QMargins>
#include <QPalette>
#include <QString>
#include <QWidget>

namespace qv::explorerapp {

/// The layout of a window's bottom bars (status, pick folder): a plain line across the top and, under it, the row
/// the bar's content goes into, which this returns.
inline QHBoxLayout* rowUnderLine(QWidget* bar, const QString& lineName, const QMargins& margins, int spacing)
{
    auto* column = new QVBoxLayout(bar);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* line = new QFrame(bar);
    line->setObjectName(lineName);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    column->addWidget(line);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(margins);
    row->setSpacing(spacing);
    column->addLayout(row, 1);
    return row;
}

}  // namespace qv::explorerapp
