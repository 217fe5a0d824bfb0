#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace qv::explorerapp {

class OperationProgressModel;

/// The progress sheet's content: the title, the subtitle cut in the middle, the bar (indeterminate without a
/// fraction) and Cancel, which Escape presses and which is disabled while cancelling. It follows its model.
class OperationProgressView final : public QWidget {
    Q_OBJECT

public:
    explicit OperationProgressView(OperationProgressModel* model, QWidget* parent = nullptr);

Q_SIGNALS:
    void cancelRequested();

private:
    void refresh();

    QPointer<OperationProgressModel> m_model;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QProgressBar* m_bar = nullptr;
    QPushButton* m_cancel = nullptr;
};

}  // namespace qv::explorerapp
