#pragma once

// What the clipboard module's benchmark cases share (ClipboardModuleBench.cpp, ClipboardModuleBench+Burst.cpp).

#include <functional>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include "Clipboard/PasteboardReading.h"
#include "Clipboard/Paster.h"

namespace qv::bench::clipboardmodule {

/// Turns Qt's loop until `condition` holds; false after `ms`.
inline bool waitFor(const std::function<bool()>& condition, int ms = 60'000)
{
    const QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

class NoWriter final : public qv::clipboard::PasteboardWriting {
public:
    qint64 write(const qv::clipboard::ClipboardItem&, bool) override { return 0; }
};

class NoKeystroke final : public qv::clipboard::KeystrokeSynthesizing {
public:
    bool sendPasteShortcut() override { return false; }
};

}  // namespace qv::bench::clipboardmodule
