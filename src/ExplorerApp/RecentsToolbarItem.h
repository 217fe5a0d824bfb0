#pragma once

#include <functional>

#include <QList>
#include <QString>
#include <QToolButton>

class QMenu;

namespace qv::explorerapp {

/// The window toolbar's item that drops a menu of the recently visited folders. It holds no list of its own:
/// it asks for the entries each time its menu opens and for whether there are any each time it is validated.
/// Main thread only.
class RecentsToolbarItem final : public QToolButton {
    Q_OBJECT

public:
    /// The toolbar item's identifier.
    static constexpr const char* kIdentifier = "explorer.recents";

    struct Entry {
        QString title;
        /// The folder's path.
        QString folder;
        bool operator==(const Entry&) const = default;
    };

    explicit RecentsToolbarItem(const QString& label, QWidget* parent = nullptr);
    ~RecentsToolbarItem() override;

    /// The menu's entries in their order, most recent first.
    void setRecentFolders(std::function<QList<Entry>()> source) { m_recentFolders = std::move(source); }
    void setHasRecents(std::function<bool()> hasRecents) { m_hasRecents = std::move(hasRecents); }

    /// Enabled exactly when `hasRecents` answers true.
    void validate();
    /// Rebuilds the menu from the entries, as its opening does.
    void rebuildMenu();

    QMenu* recentsMenu() const { return m_menu; }

Q_SIGNALS:
    void openFolder(const QString& folder);

private:
    QMenu* m_menu = nullptr;
    std::function<QList<Entry>()> m_recentFolders;
    std::function<bool()> m_hasRecents;
};

}  // namespace qv::explorerapp
