#pragma once

namespace qv::handsetprovider {

/// The phone file-domain process: one domain mounted from its arguments, served until a termination signal or an
/// unmount. The termination signals must be blocked already and an application object must exist. Exit 0 after
/// an orderly end, 1 when the domain could not be served, 2 for a wrong command line.
int runHandsetProvider(int argc, char** argv);

}  // namespace qv::handsetprovider
