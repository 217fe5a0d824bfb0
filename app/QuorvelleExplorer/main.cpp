#include "ExplorerApp/ExplorerApp.h"

int main(int argc, char** argv)
{
    return qv::explorerapp::ExplorerApp::main(argc, argv);
}
