#pragma once

#include <optional>

#include <QString>

class QWidget;

namespace qv {

/// The suite's own tooltips, in place of the toolkit's: shown after the pointer rested 0.4 s on the
/// widget (also while the application is inactive), just below the cursor image, and hidden when the
/// pointer leaves, a button or key is pressed, the wheel turns, a window changes, or after 5 s.
/// Main thread only.

/// The widget's tooltip text, none when it has none.
std::optional<QString> rerurToolTip(const QWidget* widget);
/// Sets the text (also the widget's accessible description); an empty text removes the tooltip.
void setRerurToolTip(QWidget* widget, const QString& text);

}  // namespace qv
