#include <QCoreApplication>

#include "HandsetProvider/HandsetProviderProgram.h"
#include "Platform/TerminationSignals.h"

int main(int argc, char** argv)
{
    // Before the application object or any thread exists, so that every thread inherits the mask.
    if (!qv::platform::TerminationSignals::block())
        return 1;
    QCoreApplication app(argc, argv);
    return qv::handsetprovider::runHandsetProvider(argc, argv);
}
