#pragma once

#include <functional>
#include <memory>

#include <QStringList>

class QMenu;
class QWidget;

namespace qv::explorerapp {

/// The share picker of the listing, the preview pane and the tree. Linux has no share service: the picker is a
/// small menu with one entry that mails the files through `xdg-email --attach FILE…`, started detached through
/// the suite's one start helper. The entry is disabled when xdg-email is missing, and when a name is not UTF-8
/// (xdg-email takes paths as text). Main thread.
class SharePicker final {
public:
    SharePicker() = delete;

    /// Starts xdg-email with the files attached; false when it is missing or could not be started.
    static bool mailFiles(const QStringList& paths);
    /// Whether the mail entry can take these files.
    static bool canMail(const QStringList& paths);
    /// The picker; `mail` runs when its entry is chosen. The caller shows and owns it.
    static std::unique_ptr<QMenu> menu(const QStringList& paths, std::function<void(const QStringList&)> mail,
                                       std::function<bool(const QStringList&)> canMail, QWidget* parent = nullptr);
};

}  // namespace qv::explorerapp
