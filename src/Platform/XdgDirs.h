#pragma once

#include <QString>
#include <QStringList>

namespace qv::platform {

/// The XDG base folders, read from the environment on every call. A value that is empty or not absolute is
/// ignored as the XDG rules ask (a relative $XDG_DATA_HOME would otherwise name a folder under whatever the
/// current folder happens to be); the suite has this one rule.
namespace XdgDirs {

/// $XDG_DATA_HOME, else ~/.local/share.
QString dataHome();
/// The absolute entries of $XDG_DATA_DIRS, else /usr/local/share and /usr/share.
QStringList dataDirs();
/// `dataHome()` then `dataDirs()`: the data folders in order of precedence.
QStringList dataSearchPath();
/// $XDG_CONFIG_HOME, else ~/.config.
QString configHome();
/// The absolute entries of $XDG_CONFIG_DIRS, else /etc/xdg.
QStringList configDirs();
/// $XDG_CURRENT_DESKTOP's names, lowered, in order.
QStringList currentDesktops();

}  // namespace XdgDirs

}  // namespace qv::platform
