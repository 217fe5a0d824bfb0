#pragma once

#include <QWidget>

class QToolButton;

namespace qv::notesapp {

/// The small view in a window's tab: the live-write marker and, while the window is alone in its group,
/// the editor's own close button, which takes the place of the tab bar's close button.
class TabAccessoryStack final : public QWidget {
    Q_OBJECT
public:
    TabAccessoryStack(QWidget* liveWriteMarker, QToolButton* leadingCloseButton, QWidget* parent = nullptr);

    QToolButton* leadingCloseButton() const { return m_closeButton; }
    QWidget* liveWriteMarker() const { return m_marker; }

private:
    QWidget* m_marker = nullptr;
    QToolButton* m_closeButton = nullptr;
};

}  // namespace qv::notesapp
