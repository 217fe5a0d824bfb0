#include "Agent/UpdatesPane.h"

#include <QCheckBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "Agent/AppDelegate.h"
#include "Agent/AppModel.h"
#include "Agent/UpdateController.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Satellites/BundleVersion.h"
#include "QuorvelleCore/Settings/RerurPreferences.h"
#include "QuorvelleUI/PaneControls.h"
#include "QuorvelleUI/SystemPalette.h"

namespace qv::agent {

namespace PC = ui::PaneControls;

namespace {

QString updatesStatusText(const UpdateStatus& status)
{
    using Kind = UpdateStatus::Kind;
    const QString running = BundleVersion::current().version;
    switch (status.kind) {
    case Kind::available:
        return L::string(QStringLiteral("prefs.updates.status.available")).arg(status.version);
    case Kind::downloading:
        return L::string(QStringLiteral("prefs.updates.status.downloading")).arg(status.version);
    case Kind::readyToInstall:
        return L::string(QStringLiteral("prefs.updates.status.ready")).arg(status.version);
    case Kind::installing:
        return L::string(QStringLiteral("prefs.updates.status.installing")).arg(status.version);
    case Kind::unknown:
        return L::string(QStringLiteral("prefs.updates.status.unknown")).arg(running);
    case Kind::checking:
        return L::string(QStringLiteral("prefs.updates.status.checking"));
    case Kind::upToDate:
        return L::string(QStringLiteral("prefs.updates.status.upToDate")).arg(running);
    case Kind::failed:
        break;
    }
    return L::string(QStringLiteral("prefs.updates.status.failed"));
}

QLabel* updatesWaitingNote(const QString& identifier, const QString& text, QWidget* parent)
{
    QLabel* note = PC::note(identifier, text, parent);
    QPalette palette = note->palette();
    const QColor orange = ui::SystemPalette::color(ui::SystemColor::orange);
    palette.setColor(QPalette::WindowText, orange);
    palette.setColor(QPalette::PlaceholderText, orange);
    note->setPalette(palette);
    return note;
}

}  // namespace

UpdatesPane::UpdatesPane(AppDelegate& app, QWidget* parent) : ui::RebuildingPane(parent), m_app(app)
{
    setObjectName(QStringLiteral("prefs.updates"));
    const AppModel* model = &m_app.model();
    for (auto changed : {&AppModel::preferencesChanged, &AppModel::languageVersionChanged})
        connect(model, changed, this, &UpdatesPane::rebuild);
    // Built here if the agent had not built it yet.
    const UpdateController* updates = &m_app.updates();
    for (auto changed : {&UpdateController::statusChanged, &UpdateController::lastCheckDateChanged,
                         &UpdateController::canCheckChanged, &UpdateController::blockersChanged})
        connect(updates, changed, this, &UpdatesPane::rebuild);
    rebuild();
}

UpdatesPane::~UpdatesPane() = default;

QWidget* UpdatesPane::buildContent()
{
    // Named again with each build: a language change builds the page anew.
    setAccessibleName(L::string(QStringLiteral("prefs.updates.title")));
    auto* content = new QWidget;
    PC::identify(*content, QStringLiteral("prefs.updates.content"), L::string(QStringLiteral("prefs.updates.title")));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(14);
    if (m_saveError)
        layout->addWidget(PC::errorLine(QStringLiteral("prefs.updates.saveError"),
                                        L::string(QStringLiteral("prefs.general.saveError")).arg(*m_saveError),
                                        content));
    addSwitches(*layout, content);
    addStatus(*layout, content);
    layout->addStretch(1);
    return content;
}

void UpdatesPane::addSwitches(QVBoxLayout& layout, QWidget* content)
{
    const RerurPreferences& prefs = m_app.model().preferences();
    auto* section = new QWidget(content);
    PC::identify(*section, QStringLiteral("prefs.updates.section.choices"),
                 L::string(QStringLiteral("prefs.updates.title")));
    auto* box = new QVBoxLayout(section);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(4);
    box->addWidget(PC::toggle(
        QStringLiteral("prefs.updates.automatic"), L::string(QStringLiteral("prefs.updates.automatic")),
        prefs.installsUpdatesAutomatically, [this](bool on) { report(m_app.setInstallsUpdatesAutomatically(on)); },
        section));
    box->addWidget(PC::note(QStringLiteral("prefs.updates.automatic.note"),
                            L::string(QStringLiteral("prefs.updates.automatic.note")), section));
    box->addSpacing(10);
    box->addWidget(PC::toggle(
        QStringLiteral("prefs.updates.notify"), L::string(QStringLiteral("prefs.updates.notify")),
        prefs.notifiesAboutUpdates, [this](bool on) { report(m_app.setNotifiesAboutUpdates(on)); }, section));
    const QString notifyNote = prefs.installsUpdatesAutomatically
                                   ? QStringLiteral("prefs.updates.notify.note.automatic")
                                   : QStringLiteral("prefs.updates.notify.note.manual");
    box->addWidget(PC::note(QStringLiteral("prefs.updates.notify.note"), L::string(notifyNote), section));
    layout.addWidget(section);
}

void UpdatesPane::addStatus(QVBoxLayout& layout, QWidget* content)
{
    UpdateController& updates = m_app.updates();
    auto* section = new QWidget(content);
    PC::identify(*section, QStringLiteral("prefs.updates.section.status"),
                 L::string(QStringLiteral("prefs.updates.title")));
    auto* box = new QVBoxLayout(section);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(8);
    layout.addWidget(section);
    if (!updates.isAvailable()) {
        box->addWidget(PC::note(QStringLiteral("prefs.updates.unavailable"),
                                L::string(QStringLiteral("prefs.updates.unavailable")), section));
        return;
    }

    const UpdateStatus& status = updates.status();
    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(8);
    auto* statusLabel = new QLabel(updatesStatusText(status), section);
    statusLabel->setWordWrap(true);
    PC::identify(*statusLabel, QStringLiteral("prefs.updates.status"), statusLabel->text());
    statusRow->addWidget(statusLabel, 1);
    QPointer<UpdateController> controller(&updates);
    auto install = [controller] {
        if (controller)
            controller->installNow();
    };
    if (status.kind == UpdateStatus::Kind::readyToInstall) {
        auto* button = PC::button(QStringLiteral("prefs.updates.install"),
                                  L::string(QStringLiteral("prefs.updates.installNow")), install, section);
        button->setEnabled(updates.blockers().isEmpty());
        statusRow->addWidget(button);
    } else if (status.kind == UpdateStatus::Kind::available) {
        statusRow->addWidget(PC::button(QStringLiteral("prefs.updates.install"),
                                        L::string(QStringLiteral("prefs.updates.install")), install, section));
    }
    box->addLayout(statusRow);

    QStringList satellites;
    for (const UpdateInstallBlocker& blocker : updates.blockers())
        if (const auto id = blocker.satelliteBundleID())
            satellites.append(*id);
    QStringList others;
    for (const QString& id : satellites)
        if (id != UnsavedWorkLedger::explorerBundleID)
            others.append(updates.satelliteName(id));
    if (!others.isEmpty())
        box->addWidget(updatesWaitingNote(
            QStringLiteral("prefs.updates.waiting"),
            L::string(QStringLiteral("prefs.updates.waiting")).arg(others.join(QStringLiteral(", "))), section));
    if (satellites.contains(UnsavedWorkLedger::explorerBundleID))
        box->addWidget(updatesWaitingNote(QStringLiteral("prefs.updates.waitingFileOperation"),
                                          L::string(QStringLiteral("prefs.updates.waitingFileOperation"))
                                              .arg(updates.satelliteName(UnsavedWorkLedger::explorerBundleID)),
                                          section));
    bool energy = false;
    for (const UpdateInstallBlocker& blocker : updates.blockers())
        energy = energy || blocker.isEnergyHold();
    if (energy)
        box->addWidget(updatesWaitingNote(QStringLiteral("prefs.updates.waitingEnergy"),
                                          L::string(QStringLiteral("prefs.updates.waitingEnergy")), section));

    auto* checkRow = new QHBoxLayout;
    checkRow->setSpacing(8);
    QString lastCheck = L::string(QStringLiteral("prefs.updates.neverChecked"));
    if (const auto date = updates.lastCheckDate()) {
        const QDateTime when = QDateTime::fromMSecsSinceEpoch(toEpochMilliseconds(*date));
        const QLocale locale = L::locale();
        lastCheck = L::string(QStringLiteral("prefs.updates.lastCheck"))
                        .arg(locale.toString(when.date(), QLocale::ShortFormat) + u' '
                             + locale.toString(when.time(), QLocale::ShortFormat));
    }
    checkRow->addWidget(PC::note(QStringLiteral("prefs.updates.lastCheck"), lastCheck, section), 1);
    auto* check = PC::button(
        QStringLiteral("prefs.updates.checkNow"), L::string(QStringLiteral("prefs.updates.checkNow")),
        [controller] {
            if (controller)
                controller->checkNow();
        },
        section);
    check->setEnabled(updates.canCheck());
    checkRow->addWidget(check);
    box->addLayout(checkRow);
}

void UpdatesPane::report(const Expected<void, QString>& result)
{
    if (result)
        m_saveError.reset();
    else
        m_saveError = result.error();
    rebuild();
}

}  // namespace qv::agent

#include "moc_UpdatesPane.cpp"
