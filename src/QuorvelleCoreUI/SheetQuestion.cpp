#include "QuorvelleCoreUI/SheetQuestion.h"

#include <memory>

#include <QAbstractButton>
#include <QCoro/QCoroFuture>
#include <QEvent>
#include <QFuture>
#include <QMessageBox>
#include <QPointer>
#include <QPromise>

namespace qv::SheetQuestion {

namespace {

/// The answer comes once: from the box's `finished`, or as -1 when the box, its window or a window under that goes
/// first (a box closed or deleted with its window sends no `finished`, and the caller must not wait forever).
struct SheetAnswer {
    QPromise<int> promise;
    bool answered = false;

    void give(int index)
    {
        if (answered)
            return;
        answered = true;
        promise.addResult(index);
        promise.finish();
    }
};

/// Watches the windows a box hangs on, the box's own window and each window below it (a question on a progress
/// sheet hangs on the browse window too): hidden by the program or destroyed, the question ends as dismissed.
/// A spontaneous hide is the window manager's (minimised), which leaves the question standing.
class SheetWindowWatch final : public QObject {
public:
    SheetWindowWatch(QMessageBox* box, std::shared_ptr<SheetAnswer> answer)
        : QObject(box), m_box(box), m_answer(std::move(answer))
    {
    }

    void watch(QWidget* window)
    {
        for (QWidget* w = window; w; w = w->parentWidget() ? w->parentWidget()->window() : nullptr) {
            w->installEventFilter(this);
            connect(w, &QObject::destroyed, this, &SheetWindowWatch::windowGone);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Hide && !event->spontaneous() && watched->isWidgetType()
            && static_cast<QWidget*>(watched)->isWindow())
            windowGone();
        return QObject::eventFilter(watched, event);
    }

private:
    void windowGone()
    {
        m_answer->give(-1);
        if (m_box) {
            QMessageBox* box = m_box;
            m_box = nullptr;
            box->hide();
            box->deleteLater();
        }
    }

    QPointer<QMessageBox> m_box;
    std::shared_ptr<SheetAnswer> m_answer;
};

}  // namespace

bool canShowOver(const QWidget* window)
{
    return window && window->window()->isVisible();
}

QCoro::Task<int> ask(QMessageBox* box, QList<QAbstractButton*> buttons, QWidget* window)
{
    auto answer = std::make_shared<SheetAnswer>();
    answer->promise.start();
    QFuture<int> future = answer->promise.future();
    box->setParent(window ? window->window() : nullptr, box->windowFlags());
    // The question's own words name its window, for the window list and assistive tools.
    if (box->windowTitle().isEmpty())
        box->setWindowTitle(box->text());
    QObject::connect(box, &QMessageBox::finished, box, [box, answer, buttons] {
        answer->give(int(buttons.indexOf(box->clickedButton())));
        box->deleteLater();
    });
    QObject::connect(box, &QObject::destroyed, [answer] { answer->give(-1); });
    if (window)
        (new SheetWindowWatch(box, answer))->watch(window->window());
    if (window) {
        box->setWindowModality(Qt::WindowModal);
        box->open();
    } else {
        // Without a window to hang on, the question holds the whole program, as a free-standing alert does
        // (`open` would make it window-modal over nothing).
        box->setWindowModality(Qt::ApplicationModal);
        box->show();
    }
    co_return co_await future;
}

}  // namespace qv::SheetQuestion
