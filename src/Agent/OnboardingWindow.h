#pragma once

#include <memory>

#include <QObject>

#include "Agent/OnboardingModel.h"
#include "QuorvelleCore/Modules/OnboardingItemStatus.h"
#include "QuorvelleCore/Modules/OnboardingState.h"

class QDialog;
class QWidget;

namespace qv::agent {

class AppModel;

/// The onboarding window for one state: a 620 × 520 window with a title and a close button only, centred, its
/// page model watching the permissions from `show()` on. Finish stops the watching, closes the window and emits
/// `finished` with the answers of the items shown here. Closing the window any other way only stops the
/// watching: nothing is reported, so nothing is stored. The title is looked up once, when the window is made;
/// the page follows the interface language. Main thread only.
class OnboardingWindow final : public QObject {
    Q_OBJECT

public:
    /// `app` may be null (the page then keeps its language).
    OnboardingWindow(OnboardingState state, OnboardingModel::Environment environment, bool isReopened,
                     const AppModel* app, QObject* parent = nullptr);
    ~OnboardingWindow() override;

    /// The state shown, with the answers given so far.
    const OnboardingState& state() const { return m_model->state(); }
    bool isReopened() const { return m_model->isReopened(); }
    OnboardingModel& model() const { return *m_model; }
    /// The window; it lives as long as this object.
    QWidget* window() const;
    /// Refreshes the permissions, starts watching and shows the window centred on its screen.
    void show();
    /// Closes the window without finishing.
    void close();

    static constexpr QSize contentSize{620, 520};

Q_SIGNALS:
    /// The user finished; the window is closed by then.
    void finished(const qv::OnboardingStatuses& answers);

private:
    void finish();

    std::unique_ptr<OnboardingModel> m_model;
    std::unique_ptr<QDialog> m_window;
};

}  // namespace qv::agent
