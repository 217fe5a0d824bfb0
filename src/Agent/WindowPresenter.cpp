#include "Agent/WindowPresenter.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "QuorvelleCore/Foundation/Log.h"

namespace qv::agent {

namespace {

void bringForward(QWidget& window)
{
    window.show();
    window.raise();
    window.activateWindow();
}

}  // namespace

bool WindowPresenter::isActiveWindow(const QWidget& window)
{
    return window.isActiveWindow();
}

void WindowPresenter::present(QWidget& window, ActivationCheck isActive)
{
    bringForward(window);
    // The window manager may only take the request once the current event is handled.
    QTimer::singleShot(0, &window, [target = QPointer(&window), isActive = std::move(isActive)] {
        if (!target || !target->isVisible())
            return;
        bringForward(*target);
        if (isActive && !isActive(*target)) {
            qCInfo(lcShell).noquote() << QStringLiteral(
                                             "ativação recusada ao apresentar %1; janela posta à frente sem ativar")
                                             .arg(target->windowTitle());
        }
    });
}

}  // namespace qv::agent
