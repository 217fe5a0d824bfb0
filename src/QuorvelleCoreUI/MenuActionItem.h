#pragma once

#include <functional>

#include <QAction>

namespace qv {

/// A menu entry that runs its handler when chosen. Made with a state it is a toggle: it shows a check box, ticked
/// when `isOn`; made without one it is a plain command and shows no box at all.
class MenuActionItem final : public QAction {
    Q_OBJECT
public:
    using Handler = std::function<void()>;

    MenuActionItem(const QString& title, bool isOn, Handler handler, QObject* parent = nullptr);
    MenuActionItem(const QString& title, Handler handler, QObject* parent = nullptr);

    Handler handler;

private:
    void run();
};

}  // namespace qv
