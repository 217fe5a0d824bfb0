#include "Clipboard/Paster.h"

namespace qv::clipboard {

ClipboardImageFormat::Type ClipboardImageFormat::pasteboardType(const QByteArray& bytes)
{
    return bytes.startsWith(QByteArrayView("\x89PNG\r\n\x1a\n", 8)) ? Type::png : Type::tiff;
}

QByteArray ClipboardImageFormat::mimeType(Type type)
{
    return type == Type::png ? QByteArrayLiteral("image/png") : QByteArrayLiteral("image/tiff");
}

Paster::Paster(std::shared_ptr<PasteboardWriting> writer, std::shared_ptr<KeystrokeSynthesizing> keystroke)
    : m_writer(std::move(writer)), m_keystroke(std::move(keystroke))
{
}

std::optional<PasteOutcome> Paster::perform(const ClipboardItem& item, PasteMode mode, bool asPlainText)
{
    if (!item.isPastable())
        return std::nullopt;
    const qint64 count = m_writer->write(item, asPlainText);
    if (mode == PasteMode::copyOnly)
        return PasteOutcome{count, false};
    return PasteOutcome{count, m_keystroke->sendPasteShortcut()};
}

CGEventKeystroke::CGEventKeystroke(double delay, std::function<bool()> isTrusted, FrontmostLookup frontmostPID,
                                   Schedule schedule, Post post)
    : m_delay(delay), m_isTrusted(std::move(isTrusted)), m_frontmostPID(std::move(frontmostPID)),
      m_schedule(std::move(schedule)), m_post(std::move(post))
{
}

bool CGEventKeystroke::sendPasteShortcut()
{
    if (!m_isTrusted())
        return false;
    const auto before = m_frontmostPID();
    // The work keeps what it needs, not this object, which may be gone when it runs.
    m_schedule(m_delay, [before, frontmost = m_frontmostPID, post = m_post, callOffs = m_callOffs, seen = *m_callOffs] {
        if (*callOffs != seen || frontmost() != before)
            return;
        post(true);
        post(false);
    });
    return true;
}

void CGEventKeystroke::callOffPending()
{
    ++*m_callOffs;
}

}  // namespace qv::clipboard
