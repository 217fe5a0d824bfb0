#pragma once

#include <functional>

#include <QMainWindow>

namespace qv::paintapp {

/// The paint window. Its owner decides about closing; the window reports activation, frame changes and the
/// keyboard's request for the context menu.
class PaintDocumentWindow final : public QMainWindow {
    Q_OBJECT
public:
    /// `shouldClose` is asked at every close request; without it the window closes.
    explicit PaintDocumentWindow(std::function<bool()> shouldClose = {}, QWidget* parent = nullptr);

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

private:
    std::function<bool()> m_shouldClose;
};

}  // namespace qv::paintapp
