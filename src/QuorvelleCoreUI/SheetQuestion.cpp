#include "QuorvelleCoreUI/SheetQuestion.h"

#include <memory>

#include <QAbstractButton>
#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QMessageBox>
#include <QPointer>
#include <QPromise>

namespace qv::SheetQuestion {

bool canShowOver(const QWidget* window)
{
    return window && window->window()->isVisible();
}

QCoro::Task<int> ask(QMessageBox* box, QList<QAbstractButton*> buttons, QWidget* window)
{
    auto promise = std::make_shared<QPromise<int>>();
    promise->start();
    QFuture<int> answer = promise->future();
    box->setParent(window ? window->window() : nullptr, box->windowFlags());
    // The question's own words name its window, for the window list and assistive tools.
    if (box->windowTitle().isEmpty())
        box->setWindowTitle(box->text());
    box->setWindowModality(Qt::WindowModal);
    QObject::connect(box, &QMessageBox::finished, box, [box, promise, buttons] {
        const int index = int(buttons.indexOf(box->clickedButton()));
        promise->addResult(index);
        promise->finish();
        box->deleteLater();
    });
    box->open();
    co_return co_await answer;
}

}  // namespace qv::SheetQuestion
