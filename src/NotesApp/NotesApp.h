#pragma once

namespace qv::notesapp {

class NotesAppDelegate;

/// The editor program's entry: takes its texts' languages from its own domain, checks the system, makes sure
/// one editor runs per session (a second launch hands its files to the first and ends with status 0), creates
/// the application and its one delegate and runs the event loop.
class NotesApp final {
public:
    NotesApp() = delete;

    /// Call first thing in `main()`, before any thread exists.
    static int main(int argc, char** argv);
    /// The process's delegate while the event loop runs; null before and after.
    static NotesAppDelegate* delegate();
};

}  // namespace qv::notesapp
