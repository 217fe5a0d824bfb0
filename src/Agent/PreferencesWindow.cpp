#include "Agent/PreferencesWindow.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>

#include "Agent/AboutPane.h"
#include "Agent/AppDelegate.h"
#include "Agent/AppModel.h"
#include "Agent/GeneralPane.h"
#include "Agent/ModulePane.h"
#include "Agent/PreferencesSidebar.h"
#include "Agent/PreferencesWindowPlacement.h"
#include "Agent/ShortcutsPane.h"
#include "Agent/UpdatesPane.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleUI/PreferencesWindowEvents.h"

namespace qv::agent {

namespace {

std::optional<PreferencesWindowPlacement::Screen> screenUnderPointer()
{
    const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        return std::nullopt;
    return PreferencesWindowPlacement::Screen{screen->geometry(), screen->availableGeometry()};
}

QString detailName(const PreferencesSection& section)
{
    switch (section.kind) {
    case PreferencesSection::Kind::general:
        return QStringLiteral("prefs.detail.general");
    case PreferencesSection::Kind::module:
        return QStringLiteral("prefs.detail.module.") + section.moduleID;
    case PreferencesSection::Kind::shortcuts:
        return QStringLiteral("prefs.detail.shortcuts");
    case PreferencesSection::Kind::updates:
        return QStringLiteral("prefs.detail.updates");
    case PreferencesSection::Kind::about:
        return QStringLiteral("prefs.detail.about");
    }
    return {};
}

}  // namespace

QString PreferencesWindow::sectionTitle(const PreferencesSection& section) const
{
    switch (section.kind) {
    case PreferencesSection::Kind::general:
        return L::string(QStringLiteral("prefs.general.title"));
    case PreferencesSection::Kind::module:
        return m_app.displayName(section.moduleID);
    case PreferencesSection::Kind::shortcuts:
        return L::string(QStringLiteral("prefs.shortcuts.title"));
    case PreferencesSection::Kind::updates:
        return L::string(QStringLiteral("prefs.updates.title"));
    case PreferencesSection::Kind::about:
        return L::string(QStringLiteral("prefs.about.title"));
    }
    return {};
}

void PreferencesWindow::nameRegions()
{
    if (m_splitter)
        m_splitter->setAccessibleName(L::string(QStringLiteral("prefs.splitter")));
    if (!m_detail)
        return;
    m_detail->setAccessibleName(L::string(QStringLiteral("prefs.detail")));
    // The page is read by the title of the section it shows, as its row in the sidebar is.
    if (QWidget* page = m_detail->currentWidget())
        page->setAccessibleName(sectionTitle(m_selection.section()));
}

/// The top-level window: closing hides it and tells the process.
class PreferencesWindow::Frame final : public QWidget {
public:
    Frame() : QWidget(nullptr, Qt::Window) {}

protected:
    void closeEvent(QCloseEvent* event) override
    {
        event->accept();
        Q_EMIT PreferencesWindowEvents::instance().willClose();
    }
};

PreferencesWindow::PreferencesWindow(AppDelegate& app, QObject* parent) : QObject(parent), m_app(app)
{
    connect(&m_selection, &PreferencesSelection::sectionChanged, this, &PreferencesWindow::showSection);
    connect(&m_app.model(), &AppModel::preferencesChanged, this, &PreferencesWindow::keepSelectionValid);
    connect(&m_app.model(), &AppModel::languageVersionChanged, this, &PreferencesWindow::languageChanged);
}

PreferencesWindow::~PreferencesWindow() = default;

QWidget* PreferencesWindow::window() const
{
    return m_window.get();
}

void PreferencesWindow::build()
{
    m_window = std::make_unique<Frame>();
    m_window->setObjectName(QStringLiteral("prefs.window"));
    m_window->setAttribute(Qt::WA_DeleteOnClose, false);
    m_window->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                             | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    auto* layout = new QHBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto* splitter = new QSplitter(Qt::Horizontal, m_window.get());
    m_splitter = splitter;
    splitter->setObjectName(QStringLiteral("prefs.splitter"));
    splitter->setChildrenCollapsible(false);
    m_sidebar = new PreferencesSidebar(m_app, m_selection, splitter);
    m_detail = new QStackedWidget(splitter);
    m_detail->setObjectName(QStringLiteral("prefs.detail"));
    splitter->addWidget(m_sidebar);
    splitter->addWidget(m_detail);
    splitter->setStretchFactor(1, 1);
    // The detail column keeps its width; a sidebar wider for its titles widens the window.
    const int sidebarWidth = m_sidebar->sizeHint().width();
    const int detailWidth = contentWidth - PreferencesSidebar::idealWidth;
    splitter->setSizes({sidebarWidth, detailWidth});
    // A longer title after a language change widens the sidebar and the window; a width the user dragged wider
    // stays.
    connect(m_sidebar, &PreferencesSidebar::fittingWidthChanged, splitter, [this, splitter](int width) {
        const QList<int> sizes = splitter->sizes();
        if (sizes.size() != 2 || sizes[0] >= width)
            return;
        m_window->resize(m_window->width() + width - sizes[0], m_window->height());
        splitter->setSizes({width, sizes[1]});
    });
    layout->addWidget(splitter);
    showSection();

    // The content area's size; centred on its screen, then moved where the pointer is.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const auto target = screenUnderPointer();
    const QRect available = target ? target->available : screen ? screen->availableGeometry() : QRect();
    const QRect content(0, 0, sidebarWidth + detailWidth, contentHeight);
    const QRect placed = PreferencesWindowPlacement::moved(content, std::nullopt,
                                                           PreferencesWindowPlacement::Screen{available, available})
                             .value_or(content);
    m_window->setGeometry(placed);
}

void PreferencesWindow::show()
{
    const bool first = !m_window;
    if (first)
        build();
    m_window->setWindowTitle(L::string(QStringLiteral("prefs.title")));
    m_window->setAccessibleName(m_window->windowTitle());
    if (!first) {
        const QScreen* on = m_window->screen();
        const auto moved = PreferencesWindowPlacement::moved(
            m_window->frameGeometry(), on ? std::optional<QRect>(on->geometry()) : std::nullopt, screenUnderPointer());
        if (moved)
            m_window->move(moved->topLeft());
    }
    m_app.present(*m_window);
}

void PreferencesWindow::showSection()
{
    if (!m_detail)
        return;
    // The old page goes later: the control whose signal changed the section may still be running.
    while (m_detail->count() > 0) {
        QWidget* old = m_detail->widget(0);
        m_detail->removeWidget(old);
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    const PreferencesSection& section = m_selection.section();
    auto* page = new QWidget(m_detail);
    page->setObjectName(detailName(section));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    switch (section.kind) {
    case PreferencesSection::Kind::general:
        layout->addWidget(new GeneralPane(m_app, page));
        break;
    case PreferencesSection::Kind::module: {
        const QPointer<PreferencesWindow> self(this);
        ShowGeneralPreferencesAction showGeneral{[self] {
            if (self)
                self->m_selection.setSection(PreferencesSection::general());
        }};
        layout->addWidget(new ModulePane(m_app, section.moduleID, std::move(showGeneral), page));
        break;
    }
    case PreferencesSection::Kind::shortcuts:
        layout->addWidget(new ShortcutsPane(m_app, page));
        break;
    case PreferencesSection::Kind::updates:
        layout->addWidget(new UpdatesPane(m_app, page));
        break;
    case PreferencesSection::Kind::about:
        layout->addWidget(new AboutPane(m_app, page));
        break;
    }
    m_detail->addWidget(page);
    m_detail->setCurrentWidget(page);
    nameRegions();
}

void PreferencesWindow::languageChanged()
{
    // The title changes with the pages under it, not only at the next show.
    if (m_window) {
        m_window->setWindowTitle(L::string(QStringLiteral("prefs.title")));
        m_window->setAccessibleName(m_window->windowTitle());
    }
    // A module's pane is made anew in the new language; the suite's own panes follow by themselves.
    if (m_selection.section().kind == PreferencesSection::Kind::module)
        showSection();
    nameRegions();
}

void PreferencesWindow::keepSelectionValid()
{
    const PreferencesSection& section = m_selection.section();
    if (section.kind == PreferencesSection::Kind::module
        && !m_app.model().preferences().enabledModuleIDs.contains(section.moduleID))
        m_selection.setSection(PreferencesSection::general());
}

}  // namespace qv::agent

#include "moc_PreferencesWindow.cpp"
