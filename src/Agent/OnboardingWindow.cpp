#include "Agent/OnboardingWindow.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "QuorvelleCore/Foundation/L.h"

namespace qv::agent {

OnboardingWindow::OnboardingWindow(OnboardingState state, bool isReopened, QObject* parent)
    : QObject(parent), m_state(std::move(state)), m_isReopened(isReopened), m_window(std::make_unique<QDialog>())
{
    m_window->setObjectName(QStringLiteral("onboarding.window"));
    m_window->setWindowTitle(L::string(QStringLiteral("onboarding.title")));
    m_window->setAccessibleName(m_window->windowTitle());
    auto* layout = new QVBoxLayout(m_window.get());
    auto* buttons = new QDialogButtonBox(m_window.get());
    auto* finishButton =
        buttons->addButton(L::string(QStringLiteral("onboarding.finish")), QDialogButtonBox::AcceptRole);
    finishButton->setObjectName(QStringLiteral("onboarding.finish"));
    finishButton->setAccessibleName(finishButton->text());
    // Return finishes, as the window's one way forward.
    finishButton->setDefault(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &OnboardingWindow::finish);
    // Escape or the window's close button only closes; nothing is stored until the user finishes.
    m_window->setModal(false);
}

OnboardingWindow::~OnboardingWindow() = default;

QWidget* OnboardingWindow::window() const
{
    return m_window.get();
}

void OnboardingWindow::show()
{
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
    m_window->hide();
    Q_EMIT finished({});
}

}  // namespace qv::agent
