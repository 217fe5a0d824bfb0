#pragma once

#include <functional>

#include <QWidget>

class QKeyEvent;

namespace qv::explorerapp {

/// The top-level window of an item's properties. Super+W closes it (the command key is Super); Escape ends an
/// edit in progress in a one-line field and keeps the window, does nothing in an editable text of several lines,
/// and otherwise closes it. Its closing is announced to its controller before it hides.
class PropertiesWindow final : public QWidget {
    Q_OBJECT

public:
    explicit PropertiesWindow(QWidget* parent = nullptr);

    /// A key press of exactly Super (Keypad ignored) with the key W.
    static bool isCloseKeyEquivalent(const QKeyEvent& event);

    /// Called as the window closes.
    std::function<void()> onClosing;
    /// Called when the program's language changes.
    std::function<void()> onLanguageChange;

Q_SIGNALS:
    /// The window moved to another screen (announced once it has been shown).
    void screenChanged();

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void cancelOperation();

    bool m_followsScreen = false;
};

}  // namespace qv::explorerapp
