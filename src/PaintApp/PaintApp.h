#pragma once

namespace qv::paintapp {

class PaintAppDelegate;

/// The paint program's entry: app/QuorvellePaint's main() calls main() here.
class PaintApp final {
public:
    static int main(int argc, char** argv);
    /// The process's delegate while the main loop runs.
    static PaintAppDelegate* delegate();
};

}  // namespace qv::paintapp
