#pragma once

#include <functional>

#include <QHash>
#include <QStringList>
#include <QToolBar>

#include "ExplorerApp/RecentsToolbarItem.h"
#include "ExplorerCore/CommandID.h"

class QToolButton;

namespace qv::explorerapp {

/// A window tab's toolbar: fixed and icon-only, it holds the navigation-pane toggle, Back, Forward, Up, Refresh, the
/// recent folders, a flexible space and the preview-pane toggle. Its buttons only ask (`commandChosen`,
/// `openFolder`); it is told when to validate, and asks the window whether it can move each time it does. Main
/// thread only.
class ExplorerWindowToolbar final : public QToolBar {
    Q_OBJECT
public:
    static inline const QString identifier = QStringLiteral("explorer.toolbar");
    static inline const QString flexibleSpace = QStringLiteral("flexibleSpace");

    /// The window's answers; a missing one answers false or nothing.
    struct Sources {
        std::function<bool()> canGoBack;
        std::function<bool()> canGoForward;
        std::function<bool()> canGoUp;
        std::function<bool()> hasRecents;
        std::function<QList<RecentsToolbarItem::Entry>()> recentFolders;
    };

    explicit ExplorerWindowToolbar(QWidget* parent = nullptr);
    ~ExplorerWindowToolbar() override;

    /// The item identifiers in their order, the flexible space included.
    static QStringList itemIdentifiers();
    /// The command a button item sends; none for the recents item and the space.
    static std::optional<explorer::CommandID> command(const QString& identifier);

    void setSources(Sources sources);
    /// The button of an identifier; none for the recents item and the space.
    QToolButton* button(const QString& identifier) const { return m_buttons.value(identifier); }
    RecentsToolbarItem* recents() const { return m_recents; }

    /// Back, Forward and Up follow the window's navigation, the recents item whether there are any; the rest
    /// stay enabled.
    void validate();
    /// Re-reads the labels after a language change.
    void applyLanguage();

Q_SIGNALS:
    void commandChosen(qv::explorer::CommandID command);
    void openFolder(const QString& folder);

private:
    QToolButton* addButton(const QString& identifier);

    Sources m_sources;
    QHash<QString, QToolButton*> m_buttons;
    RecentsToolbarItem* m_recents = nullptr;
};

}  // namespace qv::explorerapp
