#pragma once

#include <QString>

#include "PaintCore/TextRenderer.h"

class QFont;

namespace qv::painttext {

/// Lays text out with Qt's text layout and draws it with QPainter straight into the text tool's memory.
/// A font name that no installed family carries falls back to the pinned family, never to whatever the
/// font configuration would substitute, so a text looks the same on every machine that has the family.
/// Needs a QGuiApplication; main thread only.
class QtTextRenderer final : public paint::TextRenderer {
public:
    /// DejaVu Sans, from the suite's package list.
    static QString pinnedFamily() { return QStringLiteral("DejaVu Sans"); }

    bool draw(const QString& text, const paint::TextOptions& options, paint::RGBA foreground,
              std::span<std::uint8_t> pixels, qint64 width, qint64 height) const override;

    /// The font the options ask for: the named family or the pinned one, the size in pixels, bold and italic
    /// only when the family has such a face, and the underline.
    static QFont font(const paint::TextOptions& options);
};

}  // namespace qv::painttext
