#include "QuorvelleCoreUI/SuitePreferencesOpener.h"

#include <QDBusConnection>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>

#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Foundation/MainThread.h"
#include "QuorvelleCore/Foundation/Overloaded.h"
#include "Platform/DesktopOpener.h"
#include "QuorvelleCoreUI/FileRevealer.h"

namespace qv {

namespace {

void showWarning(QWidget* window, const QString& title, const QString& informative, const QString& button)
{
    const bool asSheet = window && window->isVisible();
    auto* alert =
        new QMessageBox(QMessageBox::Warning, title, title, QMessageBox::NoButton, asSheet ? window : nullptr);
    alert->setObjectName(QStringLiteral("rerurMissingAlert"));
    alert->setAccessibleName(title);
    alert->setInformativeText(informative);
    alert->addButton(button, QMessageBox::AcceptRole);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    if (asSheet) {
        alert->setWindowModality(Qt::WindowModal);
        alert->open();
    } else {
        alert->exec();
    }
}

}  // namespace

SuitePreferencesOpener::SuitePreferencesOpener(Texts texts, Environment environment)
    : m_texts(std::move(texts)), m_environment(std::move(environment))
{
}

void SuitePreferencesOpener::open(const QString& pane, QPointer<QWidget> window) const
{
    QV_ASSERT_MAIN_THREAD();
    const PreferencesRequest::Environment request =
        m_environment.request ? *m_environment.request : PreferencesRequest::defaultEnvironment();
    PreferencesRequest::send(pane, request, [opener = *this, window](const PreferencesRequest::Failure& failure) {
        std::visit(
            overloaded{
                [&](const PreferencesRequest::RerurNotFound&) {
                    opener.presentRerurMissing(window, L::string(opener.m_texts.missingMessage));
                },
                [&](const PreferencesRequest::LaunchFailed& failed) { opener.revealRerur(failed.location, window); },
                [&](const PreferencesRequest::StartTimedOut& timedOut) {
                    opener.revealRerur(timedOut.location, window);
                },
                [&](const PreferencesRequest::NotPosted&) {
                    opener.presentRerurMissing(window, L::string(opener.m_texts.missingMessage));
                },
            },
            failure);
    });
}

void SuitePreferencesOpener::presentRerurMissing(QWidget* window, const QString& message) const
{
    const QString title = L::string(m_texts.missingTitle);
    const QString button = L::string(m_texts.ok);
    if (m_environment.alert)
        m_environment.alert(window, title, message, button);
    else
        showWarning(window, title, message, button);
}

void SuitePreferencesOpener::revealRerur(const QString& location, QWidget* window) const
{
    const QFileInfo agent(location);
    if (agent.exists()) {
        if (m_environment.revealItem)
            return m_environment.revealItem(agent.absoluteFilePath());
        (void)FileRevealer::reveal({QUrl::fromLocalFile(agent.absoluteFilePath())}, QDBusConnection::sessionBus(),
                                   &platform::DesktopOpener::open);
        return;
    }
    if (agent.dir().exists()) {
        if (m_environment.openFolder)
            return m_environment.openFolder(agent.absolutePath());
        (void)platform::DesktopOpener::open(QUrl::fromLocalFile(agent.absolutePath()));
        return;
    }
    // The path as it is, not percent-encoded: the user reads it.
    presentRerurMissing(window, L::string(m_texts.movedMessage).arg(location));
}

}  // namespace qv
