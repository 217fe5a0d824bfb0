#include "QuorvelleCoreUI/SystemRequirementAlert.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Satellites/ApplicationBundle.h"
#include "QuorvelleCore/Settings/KeyValueStore.h"
#include "QuorvelleCore/Settings/RerurPreferences.h"
#include "QuorvelleCore/Settings/UserDefaults.h"
#include "QuorvelleCoreUI/BundleIcon.h"

namespace qv {

namespace {

// A table without the text gives back the key, which has no placeholders to fill.
QString filled(const QString& text, const QString& a)
{
    return text.contains(QLatin1String("%1")) ? text.arg(a) : text;
}

QString filled(const QString& text, const QString& a, const QString& b)
{
    return text.contains(QLatin1String("%1")) && text.contains(QLatin1String("%2")) ? text.arg(a, b) : text;
}

bool displayReachable()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
           || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

}  // namespace

void SystemRequirementAlert::refuseUnsupportedSystem(SystemRequirement::Program program, int& argc, char** argv)
{
    const auto refusal =
        SystemRequirement::check(program, QProcessEnvironment::systemEnvironment(), QString::fromLatin1(qVersion()));
    if (!refusal)
        return;

    L::setPreferredLanguage(RerurPreferences::stored(KeyValueStore::rerur()).language);
    L::applyLocale();
    const QString title = filled(L::string(titleKey), refusal->required);
    const QString message = filled(L::string(messageKey), refusal->found, refusal->required);
    std::fprintf(stderr, "%s\n%s\n", title.toUtf8().constData(), message.toUtf8().constData());

    if (displayReachable()) {
        std::unique_ptr<QApplication> owned;
        if (!QApplication::instance())
            owned = std::make_unique<QApplication>(argc, argv);
        QMessageBox alert(QMessageBox::Critical, title, title);
        alert.setObjectName(QStringLiteral("systemRequirementAlert"));
        alert.setInformativeText(message);
        if (const auto bundle = ApplicationBundle::main()) {
            if (const auto icon = BundleIcon::of(bundle->path)) {
                QApplication::setWindowIcon(*icon);
                alert.setIconPixmap(icon->pixmap(64, 64));
            }
        }
        QPushButton* quit = alert.addButton(L::string(quitKey), QMessageBox::AcceptRole);
        quit->setObjectName(QStringLiteral("quit"));
        alert.setDefaultButton(quit);
        alert.exec();
    }
    std::exit(1);
}

}  // namespace qv
