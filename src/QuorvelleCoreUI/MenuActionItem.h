#pragma once

#include <functional>

#include <QAction>

namespace qv {

/// A menu entry that runs its handler when chosen; checked when `isOn`.
class MenuActionItem final : public QAction {
    Q_OBJECT
public:
    using Handler = std::function<void()>;

    MenuActionItem(const QString& title, bool isOn, Handler handler, QObject* parent = nullptr);

    Handler handler;

private:
    void run();
};

}  // namespace qv
