#include <QApplication>
#include <QDir>

#include "Platform/TerminationSignals.h"
#include "QuorvelleCore/Bus/ApplicationIdentity.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Satellites/SatelliteLanguage.h"
#include "QuorvelleCore/Settings/UserDefaults.h"
#include "QuorvelleCoreUI/DocumentApplicationRun.h"
#include "QuorvelleCoreUI/SuiteFileDialog.h"
#include "QuorvelleCoreUI/SystemRequirementAlert.h"

namespace qv {

void prepareDocumentApplication(const QString& identifier, int& argc, char** argv)
{
    // Before any thread exists, so that every thread inherits the mask and the signals wait for the main loop.
    platform::TerminationSignals::block();
    // The agent writes the suite language into the program's own domain; every text, the refusal's included,
    // follows it.
    L::setApplicationLanguages(SatelliteLanguage::stored(*UserDefaults::open(identifier)));
    // Until the suite's language is read, numbers and Qt's own texts follow the program's languages.
    L::applyLocale();
    SystemRequirementAlert::refuseUnsupportedSystem(SystemRequirement::Program::documentApplication, argc, argv);
    ApplicationIdentity::setProcessBundleIdentifier(identifier);
    // A program killed with a file dialog's stand-ins made left them; no window waits yet.
    (void)ui::SuiteFileDialog::removeLeftStandIns(QDir::tempPath());
}

void nameDocumentApplication(const QString& name, const QString& identifier)
{
    QApplication::setApplicationName(name);
    QApplication::setDesktopFileName(identifier);
    // The bus may ask for a window while none is open.
    QApplication::setQuitOnLastWindowClosed(false);
}

}  // namespace qv
