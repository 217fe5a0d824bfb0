#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QObject>
#include <QPointer>

#include "QuorvelleCore/Foundation/Time.h"

#include <QDialog>

class QWidget;

namespace qv::explorerapp {

class OperationProgressModel;

/// Runs `fire` on the main thread after `delay`, unless `context` is gone by then.
using RevealScheduler =
    std::function<void(std::chrono::nanoseconds delay, QObject* context, std::function<void()> fire)>;

/// The delayed progress sheet of one operation run: shown window-modal over the host only when the operation is
/// still running `revealDelay` after its first schedule, so quick operations never flash a sheet. States: idle,
/// waiting (a reveal scheduled), held (a question is open: no reveal), shown. Main thread only.
class OperationProgressSheet final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds revealDelay{500};

    /// `now` and `schedule` default to the steady clock and a single-shot timer.
    explicit OperationProgressSheet(QPointer<QWidget> host, SteadyNow now = {}, RevealScheduler schedule = {},
                                    QObject* parent = nullptr);
    ~OperationProgressSheet() override;

    /// Waits for the reveal time of the first schedule since the last dismiss; nothing without a host.
    void schedule(OperationProgressModel* model, std::function<void()> onCancel);
    void dismiss();
    /// No sheet appears while held; a sheet already shown stays.
    void holdReveal();
    /// Schedules the held sheet again: shown at the first schedule's reveal time, or at once when that has passed.
    void resumeReveal();
    /// The window a question should hang on: the sheet while shown, else the host.
    QWidget* alertWindow() const;
    /// The sheet while shown.
    QDialog* sheetWindow() const { return m_sheetWindow; }
    bool isShown() const { return m_sheetWindow != nullptr; }

Q_SIGNALS:
    void shown();

private:
    void reveal(quint64 generation);
    void present();

    QPointer<QWidget> m_host;
    SteadyNow m_now;
    RevealScheduler m_schedule;
    QPointer<OperationProgressModel> m_model;
    std::function<void()> m_onCancel;
    bool m_pending = false;
    std::optional<SteadyClock::time_point> m_scheduledAt;
    /// Raised by every schedule, hold and dismiss: a reveal of an older generation does nothing.
    quint64 m_generation = 0;
    bool m_revealWaiting = false;
    QPointer<QDialog> m_sheetWindow;
};

}  // namespace qv::explorerapp
