#pragma once

#include <QString>

namespace qv::paintapp::ShownFileName {

/// A file's name (as `FileNameCodec::decode` made it) as the window shows it in one line of text: bytes that are
/// not UTF-8 as U+FFFD, control characters (a line feed) as their pictures.
QString text(const QString& fileName);
/// The same as a window title, where Qt reads "[*]" as the place of the edited mark.
QString title(const QString& fileName);
/// The same as a menu item's text, where Qt reads "&" as the mark of the item's key.
QString menuItem(const QString& fileName);

}  // namespace qv::paintapp::ShownFileName
