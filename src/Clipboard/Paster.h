#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>

#include "Clipboard/ClipboardItem.h"
#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv::clipboard {

enum class PasteMode { pasteImmediately, copyOnly };

/// What a write produced: the clipboard's change count after it, and whether the paste shortcut was accepted.
struct PasteOutcome {
    qint64 changeCount = 0;
    bool pasted = false;
    bool operator==(const PasteOutcome&) const = default;
};

/// Puts an item on the system clipboard.
class PasteboardWriting {
public:
    virtual ~PasteboardWriting() = default;
    /// The clipboard's change count that this write produced.
    [[nodiscard]] virtual qint64 write(const ClipboardItem& item, bool asPlainText) = 0;
};

/// Sends the paste shortcut to the application in front.
class KeystrokeSynthesizing {
public:
    virtual ~KeystrokeSynthesizing() = default;
    /// True when the shortcut was accepted for sending (it may still be dropped later), false when it cannot be.
    [[nodiscard]] virtual bool sendPasteShortcut() = 0;
    /// Drops a shortcut accepted and not sent yet: whatever took the keyboard since (the history panel shown again)
    /// would get its keys instead of the window it was meant for.
    virtual void callOffPending() {}
};

/// The type stored image bytes go out under: PNG by signature, TIFF for anything else.
struct ClipboardImageFormat {
    enum class Type { png, tiff };
    static Type pasteboardType(const QByteArray& bytes);
    /// "image/png" or "image/tiff".
    static QByteArray mimeType(Type type);
};

/// Writes an item back and, when asked, pastes it. Main thread only.
class Paster final {
public:
    Paster(std::shared_ptr<PasteboardWriting> writer, std::shared_ptr<KeystrokeSynthesizing> keystroke);
    /// Nothing for a placeholder: nothing is written and no key is sent.
    std::optional<PasteOutcome> perform(const ClipboardItem& item, PasteMode mode, bool asPlainText);

private:
    std::shared_ptr<PasteboardWriting> m_writer;
    std::shared_ptr<KeystrokeSynthesizing> m_keystroke;
};

/// The paste shortcut sent after a delay, only when the same window is still in front then. Its platform parts are
/// callbacks: trust, the window in front, the scheduler and the posting of one key event (down or up).
class CGEventKeystroke final : public KeystrokeSynthesizing {
public:
    /// The window in front: its number and owner, so that two windows of one process are two targets.
    struct Frontmost {
        quint32 window = 0;
        qint64 pid = 0;
        bool operator==(const Frontmost&) const = default;
    };
    using FrontmostLookup = std::function<std::optional<Frontmost>()>;
    using Schedule = std::function<void(double delaySeconds, std::function<void()> work)>;
    using Post = std::function<void(bool keyDown)>;

    CGEventKeystroke(double delay, std::function<bool()> isTrusted, FrontmostLookup frontmostPID, Schedule schedule,
                     Post post);

    bool sendPasteShortcut() override;
    void callOffPending() override;

private:
    double m_delay;
    // Counts call-offs; a scheduled shortcut runs only when none came after it.
    std::shared_ptr<quint64> m_callOffs = std::make_shared<quint64>(0);
    std::function<bool()> m_isTrusted;
    FrontmostLookup m_frontmostPID;
    Schedule m_schedule;
    Post m_post;
};

}  // namespace qv::clipboard

template <>
struct qv::EnumTraits<qv::clipboard::PasteMode> {
    static constexpr std::array<EnumEntry<qv::clipboard::PasteMode, std::string_view>, 2> entries{{
        {qv::clipboard::PasteMode::pasteImmediately, "pasteImmediately"},
        {qv::clipboard::PasteMode::copyOnly, "copyOnly"},
    }};
};
