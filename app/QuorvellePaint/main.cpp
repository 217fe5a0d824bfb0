#include "PaintApp/PaintApp.h"

int main(int argc, char** argv)
{
    return qv::paintapp::PaintApp::main(argc, argv);
}
