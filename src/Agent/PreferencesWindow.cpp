#include "Agent/PreferencesWindow.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QWidget>

#include "Agent/AppDelegate.h"
#include "Agent/AppModel.h"
#include "Agent/PreferencesSidebar.h"
#include "Agent/PreferencesWindowEvents.h"
#include "Agent/PreferencesWindowPlacement.h"
#include "QuorvelleCore/Foundation/L.h"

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
    splitter->setObjectName(QStringLiteral("prefs.splitter"));
    splitter->setAccessibleName(splitter->objectName());
    splitter->setChildrenCollapsible(false);
    m_sidebar = new PreferencesSidebar(m_app, m_selection, splitter);
    m_detail = new QStackedWidget(splitter);
    m_detail->setObjectName(QStringLiteral("prefs.detail"));
    m_detail->setAccessibleName(QStringLiteral("prefs.detail"));
    splitter->addWidget(m_sidebar);
    splitter->addWidget(m_detail);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({PreferencesSidebar::idealWidth, contentWidth - PreferencesSidebar::idealWidth});
    layout->addWidget(splitter);
    showSection();

    // The content area's size; centred on its screen, then moved where the pointer is.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const auto target = screenUnderPointer();
    const QRect available = target ? target->available : screen ? screen->availableGeometry() : QRect();
    const QRect content(0, 0, contentWidth, contentHeight);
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
    // Each section shows an empty page named after it for now.
    while (m_detail->count() > 0) {
        QWidget* old = m_detail->widget(0);
        m_detail->removeWidget(old);
        delete old;
    }
    auto* page = new QWidget(m_detail);
    page->setObjectName(detailName(m_selection.section()));
    page->setAccessibleName(page->objectName());
    m_detail->addWidget(page);
    m_detail->setCurrentWidget(page);
}

void PreferencesWindow::keepSelectionValid()
{
    const PreferencesSection& section = m_selection.section();
    if (section.kind == PreferencesSection::Kind::module
        && !m_app.model().preferences().enabledModuleIDs.contains(section.moduleID))
        m_selection.setSection(PreferencesSection::general());
}

}  // namespace qv::agent
