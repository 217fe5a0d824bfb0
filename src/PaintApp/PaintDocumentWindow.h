#pragma once

#include <functional>

#include <QMainWindow>

namespace qv::paintapp {

/// The paint window. Its owner decides about closing; the window reports activation, frame changes and the
/// keyboard's request for the context menu.
class PaintDocumentWindow final : public QMainWindow {
    Q_OBJECT
public:
    explicit PaintDocumentWindow(QWidget* parent = nullptr);

    /// Asked at every close request; without it the window closes.
    std::function<bool()> shouldClose;

Q_SIGNALS:
    void closed();
    void becameKey();
    void frameChanged();
    void contextMenuKeyPressed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

}  // namespace qv::paintapp
