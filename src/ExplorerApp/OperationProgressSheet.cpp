#include "ExplorerApp/OperationProgressSheet.h"

#include <QAction>
#include <QCloseEvent>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

#include "ExplorerApp/OperationProgressModel.h"
#include "ExplorerApp/OperationProgressView.h"

namespace qv::explorerapp {

namespace {

/// The sheet's window: Escape and the window's close ask to cancel rather than close it; the runner takes it down.
class ProgressSheetDialog final : public QDialog {
public:
    ProgressSheetDialog(QWidget* host, std::function<void()> onCancel) : QDialog(host), m_onCancel(std::move(onCancel))
    {
    }

    void reject() override
    {
        if (m_onCancel)
            m_onCancel();
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        event->ignore();
        reject();
    }

private:
    std::function<void()> m_onCancel;
};

// A window-modal sheet blocks its window and with it the shortcuts of the window's menu bar. The application's own
// commands (Quit above all) still work while an operation runs, as they do over any sheet: the sheet takes them too.
void keepApplicationShortcuts(QWidget* window, QWidget* sheet)
{
    QList<QAction*> pending;
    for (QMenuBar* bar : window->findChildren<QMenuBar*>())
        pending += bar->actions();
    QSet<QAction*> seen;
    while (!pending.isEmpty()) {
        QAction* action = pending.takeLast();
        if (seen.contains(action))
            continue;
        seen.insert(action);
        if (QMenu* menu = action->menu())
            pending += menu->actions();
        else if (action->shortcutContext() == Qt::ApplicationShortcut && !action->shortcut().isEmpty())
            sheet->addAction(action);
    }
}

void singleShotReveal(std::chrono::nanoseconds delay, QObject* context, std::function<void()> fire)
{
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(std::max(delay, std::chrono::nanoseconds(0)));
    QTimer::singleShot(ms, context, std::move(fire));
}

}  // namespace

OperationProgressSheet::OperationProgressSheet(QPointer<QWidget> host, SteadyNow now, RevealScheduler schedule,
                                               QObject* parent)
    : QObject(parent), m_host(std::move(host)), m_now(now ? std::move(now) : systemSteadyNow()),
      m_schedule(schedule ? std::move(schedule) : RevealScheduler(singleShotReveal))
{
}

OperationProgressSheet::~OperationProgressSheet()
{
    dismiss();
}

void OperationProgressSheet::schedule(OperationProgressModel* model, std::function<void()> onCancel)
{
    if (!m_host)
        return;
    m_model = model;
    m_onCancel = std::move(onCancel);
    m_pending = true;
    const SteadyClock::time_point now = m_now();
    if (!m_scheduledAt)
        m_scheduledAt = now;
    const SteadyClock::time_point revealAt = *m_scheduledAt + revealDelay;
    const quint64 generation = ++m_generation;
    m_revealWaiting = true;
    m_schedule(revealAt - now, this, [this, generation] { reveal(generation); });
}

void OperationProgressSheet::reveal(quint64 generation)
{
    if (generation != m_generation || !m_revealWaiting)
        return;
    m_revealWaiting = false;
    if (!m_host || m_sheetWindow || !m_pending)
        return;
    present();
}

void OperationProgressSheet::present()
{
    auto* dialog = new ProgressSheetDialog(m_host->window(), m_onCancel);
    dialog->setObjectName(QStringLiteral("explorer.progressSheet"));
    dialog->setAccessibleName(m_model ? m_model->title() : QString());
    dialog->setWindowTitle(m_model ? m_model->title() : QString());
    dialog->setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new OperationProgressView(m_model, dialog);
    connect(view, &OperationProgressView::cancelRequested, dialog, &QDialog::reject);
    layout->addWidget(view);
    dialog->resize(420, 140);
    keepApplicationShortcuts(m_host->window(), dialog);
    m_sheetWindow = dialog;
    dialog->open();
    Q_EMIT shown();
}

void OperationProgressSheet::dismiss()
{
    ++m_generation;
    m_revealWaiting = false;
    m_pending = false;
    m_scheduledAt.reset();
    if (QDialog* sheet = m_sheetWindow) {
        m_sheetWindow = nullptr;
        sheet->hide();
        sheet->deleteLater();
    }
}

void OperationProgressSheet::holdReveal()
{
    ++m_generation;
    m_revealWaiting = false;
}

void OperationProgressSheet::resumeReveal()
{
    if (m_sheetWindow || !m_pending)
        return;
    schedule(m_model, m_onCancel);
}

QWidget* OperationProgressSheet::alertWindow() const
{
    if (m_sheetWindow)
        return m_sheetWindow;
    return m_host;
}

}  // namespace qv::explorerapp

#include "moc_OperationProgressSheet.cpp"
