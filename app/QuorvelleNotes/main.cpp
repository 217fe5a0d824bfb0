#include "NotesApp/NotesApp.h"

int main(int argc, char** argv)
{
    return qv::notesapp::NotesApp::main(argc, argv);
}
