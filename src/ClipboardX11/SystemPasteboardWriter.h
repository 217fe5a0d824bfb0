#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "Clipboard/Paster.h"

class QMimeData;

namespace qv::clipboard {

/// Writes items to the X11 clipboard through Qt, which then serves the requests (INCR included) while the agent
/// owns the selection. Main thread only; needs Qt's X11 platform.
class SystemPasteboardWriter final : public PasteboardWriting {
public:
    /// The reader's count of CLIPBOARD's owner changes.
    using ChangeCount = std::function<qint64()>;
    static constexpr std::chrono::milliseconds defaultCountWait{500};

    explicit SystemPasteboardWriter(ChangeCount changeCount, std::chrono::milliseconds countWait = defaultCountWait);

    /// The count the reader gives this write's owner change; when it has not counted it within the wait, the
    /// current count + 1.
    [[nodiscard]] qint64 write(const ClipboardItem& item, bool asPlainText) override;

    /// What goes on the clipboard for an item; null when the clipboard is left empty. Pure.
    static std::unique_ptr<QMimeData> mimeData(const ClipboardItem& item, bool asPlainText);

    /// The type file managers read to paste files: "copy", then one URI a line.
    static constexpr auto copiedFilesType = "x-special/gnome-copied-files";

private:
    ChangeCount m_changeCount;
    std::chrono::milliseconds m_countWait;
    bool m_warned = false;
};

}  // namespace qv::clipboard
