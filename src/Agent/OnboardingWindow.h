#pragma once

#include <memory>

#include <QObject>

#include "QuorvelleCore/Modules/OnboardingItemStatus.h"
#include "QuorvelleCore/Modules/OnboardingState.h"

class QDialog;
class QWidget;

namespace qv::agent {

/// The onboarding window for one state: for now a window titled with "onboarding.title" and a Finish button,
/// the default one. Finishing closes the window and emits `finished` with the answers given (none yet).
class OnboardingWindow final : public QObject {
    Q_OBJECT

public:
    OnboardingWindow(OnboardingState state, bool isReopened, QObject* parent = nullptr);
    ~OnboardingWindow() override;

    const OnboardingState& state() const { return m_state; }
    bool isReopened() const { return m_isReopened; }
    /// The window; it lives as long as this object.
    QWidget* window() const;
    void show();
    /// Closes the window without finishing.
    void close();

Q_SIGNALS:
    /// The user finished; the window is closed by then.
    void finished(const qv::OnboardingStatuses& answers);

private:
    void finish();

    OnboardingState m_state;
    bool m_isReopened;
    std::unique_ptr<QDialog> m_window;
};

}  // namespace qv::agent
