#include "ExplorerApp/ExplorerWindowToolbar.h"

#include <array>

#include <QSizePolicy>
#include <QToolButton>

#include "ExplorerCore/CommandCatalog.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCoreUI/RerurToolTip.h"
#include "QuorvelleUI/SymbolImages.h"

namespace qv::explorerapp {

using explorer::CommandCatalog;
using explorer::CommandID;

namespace {

struct ButtonRow {
    const char* identifier;
    /// Empty: the command's own symbol.
    const char* symbol;
    const char* titleKey;
    CommandID command;
};

// The navigation-pane and preview-pane toggles show their commands' symbols and titles.
constexpr std::array buttonRows{
    ButtonRow{"explorer.navigationPane", "", "explorer.menu.showNavigationPane", CommandID::showNavigationPane},
    ButtonRow{"explorer.back", "chevron.backward", "explorer.toolbar.back", CommandID::back},
    ButtonRow{"explorer.forward", "chevron.forward", "explorer.toolbar.forward", CommandID::forward},
    ButtonRow{"explorer.up", "arrow.up", "explorer.toolbar.up", CommandID::up},
    ButtonRow{"explorer.refresh", "", "explorer.toolbar.refresh", CommandID::refresh},
    ButtonRow{"explorer.previewPane", "", "explorer.menu.showPreviewPane", CommandID::showPreviewPane},
};

const ButtonRow* row(const QString& identifier)
{
    for (const ButtonRow& r : buttonRows)
        if (identifier == QLatin1String(r.identifier))
            return &r;
    return nullptr;
}

QString symbolOf(const ButtonRow& r)
{
    return *r.symbol ? QString::fromLatin1(r.symbol) : CommandCatalog::descriptor(r.command).symbolName;
}

bool answer(const std::function<bool()>& question)
{
    return question && question();
}

}  // namespace

ExplorerWindowToolbar::ExplorerWindowToolbar(QWidget* parent) : QToolBar(parent)
{
    setObjectName(identifier);
    setAccessibleName(L::string(QStringLiteral("explorer.toolbar.accessibility")));
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Users may not customize it: no menu to hide it.
    setContextMenuPolicy(Qt::PreventContextMenu);
    toggleViewAction()->setEnabled(false);
    for (const QString& item : itemIdentifiers()) {
        if (item == QLatin1String(RecentsToolbarItem::kIdentifier)) {
            m_recents = new RecentsToolbarItem(L::string(QStringLiteral("explorer.toolbar.recents")), this);
            connect(m_recents, &RecentsToolbarItem::openFolder, this, &ExplorerWindowToolbar::openFolder);
            addWidget(m_recents);
        } else if (item == flexibleSpace) {
            auto* space = new QWidget(this);
            space->setObjectName(flexibleSpace);
            space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            addWidget(space);
        } else {
            addButton(item);
        }
    }
    applyLanguage();
    validate();
}

ExplorerWindowToolbar::~ExplorerWindowToolbar() = default;

QStringList ExplorerWindowToolbar::itemIdentifiers()
{
    return {QStringLiteral("explorer.navigationPane"),
            QStringLiteral("explorer.back"),
            QStringLiteral("explorer.forward"),
            QStringLiteral("explorer.up"),
            QStringLiteral("explorer.refresh"),
            QString::fromLatin1(RecentsToolbarItem::kIdentifier),
            flexibleSpace,
            QStringLiteral("explorer.previewPane")};
}

std::optional<CommandID> ExplorerWindowToolbar::command(const QString& identifier)
{
    const ButtonRow* r = row(identifier);
    return r ? std::optional(r->command) : std::nullopt;
}

QToolButton* ExplorerWindowToolbar::addButton(const QString& identifier)
{
    const ButtonRow* r = row(identifier);
    auto* button = new QToolButton(this);
    button->setObjectName(identifier);
    button->setIcon(ui::SymbolImages::icon(symbolOf(*r)));
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    connect(button, &QToolButton::clicked, this, [this, command = r->command] { Q_EMIT commandChosen(command); });
    addWidget(button);
    m_buttons.insert(identifier, button);
    return button;
}

void ExplorerWindowToolbar::setSources(Sources sources)
{
    m_sources = std::move(sources);
    m_recents->setHasRecents(m_sources.hasRecents);
    m_recents->setRecentFolders(m_sources.recentFolders);
    validate();
}

void ExplorerWindowToolbar::validate()
{
    const std::array<std::pair<const char*, const std::function<bool()>*>, 3> navigation{{
        {"explorer.back", &m_sources.canGoBack},
        {"explorer.forward", &m_sources.canGoForward},
        {"explorer.up", &m_sources.canGoUp},
    }};
    for (const auto& [item, question] : navigation) {
        QToolButton* b = button(QString::fromLatin1(item));
        const bool enabled = answer(*question);
        if (b->isEnabled() != enabled)
            b->setEnabled(enabled);
    }
    m_recents->validate();
}

void ExplorerWindowToolbar::applyLanguage()
{
    setAccessibleName(L::string(QStringLiteral("explorer.toolbar.accessibility")));
    for (const ButtonRow& r : buttonRows) {
        QToolButton* b = button(QString::fromLatin1(r.identifier));
        const QString text = L::string(QString::fromLatin1(r.titleKey));
        b->setText(text);
        b->setAccessibleName(text);
        setRerurToolTip(b, text);
    }
    const QString recents = L::string(QStringLiteral("explorer.toolbar.recents"));
    m_recents->setText(recents);
    m_recents->setAccessibleName(recents);
    setRerurToolTip(m_recents, recents);
}

}  // namespace qv::explorerapp

#include "moc_ExplorerWindowToolbar.cpp"
