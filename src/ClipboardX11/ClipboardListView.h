#pragma once

#include <QListView>

namespace qv::clipboard {

/// The history panel's list: uniform 36-pixel rows over a flat model, several rows selectable, never taking the
/// focus (the query field keeps the keyboard). Super-click toggles a row like Control-click, since Super is the
/// suite's command key. Main thread only.
class ClipboardListView final : public QListView {
    Q_OBJECT
public:
    explicit ClipboardListView(QWidget* parent = nullptr);

Q_SIGNALS:
    /// The pointer dragged selected rows: the panel decides what they carry and starts the drag itself.
    void dragRequested();

public:
    /// The keyboard modifiers of the last button release on a row.
    Qt::KeyboardModifiers lastClickModifiers() const { return m_lastClickModifiers; }

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    Qt::KeyboardModifiers m_lastClickModifiers;
};

}  // namespace qv::clipboard
