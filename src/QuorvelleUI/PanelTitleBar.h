#pragma once

#include <optional>

#include <QPoint>
#include <QString>
#include <QWidget>

class QLabel;
class QToolButton;

namespace qv::ui {

/// A 28-pixel strip with a centred title and a small round close button that drags its window. A single press
/// anywhere but on the button starts a move (the window manager's, or, where it refuses, as for an
/// override-redirect panel, one the bar makes by following the pointer until release); other click counts do
/// nothing. The title truncates with an ellipsis before it comes within 4 pixels of the button or 28 of the left
/// edge. Main thread only.
class PanelTitleBar final : public QWidget {
    Q_OBJECT
public:
    static constexpr int height = 28;

    /// `closeTitle` is the close button's accessible name and tooltip.
    PanelTitleBar(const QString& title, const QString& closeTitle, QWidget* parent = nullptr);

    QString title() const { return m_title; }
    void setTitle(const QString& title);
    /// The close button's accessible name and tooltip.
    void setCloseTitle(const QString& closeTitle);
    /// The text the label shows now, elided to its room.
    QString shownTitle() const;
    /// The bar is moving its window itself: the button is held on it.
    bool isDragging() const { return m_dragOffset.has_value(); }

    QSize sizeHint() const override;

Q_SIGNALS:
    /// The close button was pressed.
    void closeRequested();
    /// A move the bar made itself ended with the button's release.
    void dragEnded();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layOut();

    QString m_title;
    QLabel* m_label = nullptr;
    QToolButton* m_close = nullptr;
    /// The pointer's offset from the window's origin while the bar moves the window itself.
    std::optional<QPoint> m_dragOffset;
};

}  // namespace qv::ui
