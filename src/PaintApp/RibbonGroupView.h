#pragma once

#include <QList>
#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace qv::paintapp {

/// The box of one ribbon group: a row of controls, 74 points high, over its 14-point caption; 92 points high
/// and as wide as its content plus 8.
class RibbonGroupView : public QWidget {
    Q_OBJECT

public:
    explicit RibbonGroupView(const QString& title, QWidget* parent = nullptr);

    /// The row large controls are added to.
    QHBoxLayout* content() const { return m_content; }
    QWidget* contentWidget() const { return m_contentWidget; }
    QLabel* label() const { return m_label; }

    /// Stacks the views in columns of three, in order; the last column may hold fewer.
    void addSmallButtons(const QList<QWidget*>& views);

private:
    QWidget* m_contentWidget = nullptr;
    QHBoxLayout* m_content = nullptr;
    QLabel* m_label = nullptr;
};

}  // namespace qv::paintapp
