#pragma once

namespace qv::explorerapp {

class ExplorerAppDelegate;

/// The explorer program's entry, which app/QuorvelleExplorer's `main` calls.
class ExplorerApp final {
public:
    static int main(int argc, char** argv);
    /// The delegate while the event loop runs.
    static ExplorerAppDelegate* delegate();
};

}  // namespace qv::explorerapp
