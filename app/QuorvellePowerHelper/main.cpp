#include <QCoreApplication>

#include "Platform/TerminationSignals.h"
#include "PowerHelperDaemon/PowerHelper.h"

int main(int argc, char** argv)
{
    // Before the application object or any thread exists, so that every thread inherits the mask.
    if (!qv::platform::TerminationSignals::block())
        return 1;
    QCoreApplication app(argc, argv);
    return qv::powerhelper::PowerHelper::run(app.arguments());
}
