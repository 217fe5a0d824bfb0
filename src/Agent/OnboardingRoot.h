#pragma once

#include <functional>

#include <QWidget>

class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace qv::agent {

class AppModel;
class OnboardingModel;

/// The onboarding page: the header, the title, and for the current page its step, its title and its cards,
/// then Back and Next, or Finish on the last page. The cards scroll only when they do not fit. Next or Finish
/// is the dialog's default button, so Return presses it; Finish is enabled only while the model may finish.
/// Everything below the header is built anew whenever the model or the interface language changes (the old
/// widgets are deleted on a later main-loop turn, so a card's button may cause it), keeping the focused control
/// and the scroll position. Main thread only.
class OnboardingRoot final : public QWidget {
    Q_OBJECT

public:
    /// `app` may be null: the texts then follow no language change.
    OnboardingRoot(OnboardingModel& model, const AppModel* app, std::function<void()> onFinish,
                   QWidget* parent = nullptr);

    void rebuild();

private:
    QWidget* buildBody();
    QWidget* buildCards(QWidget* parent, const QString& pageTitle);

    OnboardingModel& m_model;
    std::function<void()> m_onFinish;
    QVBoxLayout* m_layout = nullptr;
    QWidget* m_body = nullptr;
};

}  // namespace qv::agent
