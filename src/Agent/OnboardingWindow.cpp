#include "Agent/OnboardingWindow.h"

#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

#include "Agent/OnboardingRoot.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::agent {

namespace {

/// Stops the model's watching whenever the window goes away, by its close button, Escape or Finish.
class OnboardingHideWatch final : public QObject {
public:
    OnboardingHideWatch(OnboardingModel& model, QObject* parent) : QObject(parent), m_model(&model) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Hide && m_model)
            m_model->stopWatching();
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<OnboardingModel> m_model;
};

}  // namespace

OnboardingWindow::OnboardingWindow(OnboardingState state, OnboardingModel::Environment environment, bool isReopened,
                                   const AppModel* app, QObject* parent)
    : QObject(parent), m_model(std::make_unique<OnboardingModel>(std::move(state), std::move(environment), isReopened)),
      m_window(std::make_unique<QDialog>())
{
    // A title and a close button only: no resizing, no minimising.
    m_window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    m_window->setObjectName(QStringLiteral("onboarding.window"));
    // Looked up once, also in review mode; a language change leaves it.
    m_window->setWindowTitle(L::string(QStringLiteral("onboarding.title")));
    m_window->setAccessibleName(m_window->windowTitle());
    m_window->setModal(false);
    m_window->setFixedSize(contentSize);
    auto* layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new OnboardingRoot(
        *m_model, app,
        [self = QPointer(this)] {
            if (self)
                self->finish();
        },
        m_window.get()));
    m_window->installEventFilter(new OnboardingHideWatch(*m_model, m_window.get()));
}

OnboardingWindow::~OnboardingWindow()
{
    m_model->stopWatching();
}

QWidget* OnboardingWindow::window() const
{
    return m_window.get();
}

void OnboardingWindow::show()
{
    m_model->refreshPermissions();
    m_model->startWatching();
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen) {
        QRect frame(QPoint(), m_window->size());
        frame.moveCenter(screen->availableGeometry().center());
        m_window->move(frame.topLeft());
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void OnboardingWindow::close()
{
    m_window->hide();
}

void OnboardingWindow::finish()
{
    m_model->stopWatching();
    const OnboardingStatuses answers = m_model->statuses();
    m_window->hide();
    Q_EMIT finished(answers);
}

}  // namespace qv::agent

#include "moc_OnboardingWindow.cpp"
