#include "Agent/PreferencesSidebar.h"

#include <algorithm>
#include <cmath>

#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "Agent/AgentImages.h"
#include "Agent/AppDelegate.h"
#include "Agent/AppModel.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Modules/Module.h"
#include "QuorvelleCore/Modules/ModuleKind.h"
#include "QuorvelleCore/Modules/ModuleRegistry.h"
#include "QuorvelleCore/Satellites/BundleVersion.h"
#include "QuorvelleCoreUI/ModulePaneContext.h"
#include "QuorvelleUI/SymbolImages.h"

namespace qv::agent {

PreferencesGroupHeader::PreferencesGroupHeader(QString titleKey, QWidget* sidebar, QWidget* parent)
    : QWidget(parent), m_titleKey(std::move(titleKey)), m_sidebar(sidebar)
{
    setObjectName(QStringLiteral("prefs.sidebar.group.") + m_titleKey);
    auto* layout = new QVBoxLayout(this);
    // Room for the separator above the title.
    layout->setContentsMargins(0, 4 + 1 + 6, 0, 0);
    m_title = new QLabel(this);
    m_title->setObjectName(m_titleKey);
    layout->addWidget(m_title);
    retitle();
}

void PreferencesGroupHeader::retitle()
{
    m_title->setText(L::string(m_titleKey));
    m_title->setAccessibleName(m_title->text());
    setAccessibleName(m_title->text());
}

QRect PreferencesGroupHeader::separatorRect() const
{
    const int width = int(std::lround(0.7 * m_sidebar->width()));
    const int sidebarMid = m_sidebar->mapToGlobal(QPoint(0, 0)).x() + m_sidebar->width() / 2;
    const int ownX = mapToGlobal(QPoint(0, 0)).x();
    return QRect(sidebarMid - ownX - width / 2, 4, width, 1);
}

void PreferencesGroupHeader::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(separatorRect(), palette().color(QPalette::Mid));
}

PreferencesSidebar::PreferencesSidebar(AppDelegate& app, PreferencesSelection& selection, QWidget* parent)
    : QWidget(parent), m_app(app), m_selection(selection)
{
    setObjectName(QStringLiteral("prefs.sidebar"));
    setMinimumWidth(minimumWidth);
    setMaximumWidth(maximumWidth);
    build();
    refreshRows();
    connect(&m_selection, &PreferencesSelection::sectionChanged, this, &PreferencesSidebar::refreshRows);
    connect(&m_app.model(), &AppModel::preferencesChanged, this, &PreferencesSidebar::refreshRows);
    connect(&m_app.model(), &AppModel::languageVersionChanged, this, &PreferencesSidebar::retitle);
}

QSize PreferencesSidebar::sizeHint() const
{
    int widest = 0;
    for (const Row& row : m_rows)
        widest = std::max(widest, row.button->sizeHint().width());
    return QSize(std::clamp(widest, int(idealWidth), int(maximumWidth)), QWidget::sizeHint().height());
}

void PreferencesSidebar::build()
{
    AgentImages::load();
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("prefs.sidebar.header"));
    m_header = header;
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(12, 12, 12, 10);
    headerLayout->setSpacing(10);
    auto* icon = new QLabel(header);
    icon->setObjectName(QStringLiteral("prefs.sidebar.icon"));
    m_icon = icon;
    icon->setPixmap(AgentImages::applicationIcon().pixmap(32, 32));
    icon->setFixedSize(32, 32);
    headerLayout->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    m_name = new QLabel(header);
    m_name->setObjectName(QStringLiteral("app.name"));
    QFont nameFont = m_name->font();
    nameFont.setPointSize(15);
    nameFont.setWeight(QFont::DemiBold);
    m_name->setFont(nameFont);
    m_version = new QLabel(header);
    m_version->setObjectName(QStringLiteral("prefs.about.version"));
    m_build = new QLabel(header);
    m_build->setObjectName(QStringLiteral("prefs.sidebar.build"));
    m_build->setTextInteractionFlags(Qt::TextSelectableByMouse);
    for (QLabel* small : {m_version, m_build}) {
        QFont font = small->font();
        font.setPointSize(11);
        small->setFont(font);
        small->setForegroundRole(QPalette::PlaceholderText);
    }
    texts->addWidget(m_name);
    texts->addWidget(m_version);
    texts->addWidget(m_build);
    headerLayout->addLayout(texts);
    headerLayout->addStretch(1);
    m_layout->addWidget(header);

    addRow(PreferencesSection::general(), QStringLiteral("prefs.general.title"), QStringLiteral("gearshape"));
    addRow(PreferencesSection::shortcuts(), QStringLiteral("prefs.shortcuts.title"), QStringLiteral("keyboard"));
    addRow(PreferencesSection::updates(), QStringLiteral("prefs.updates.title"), QStringLiteral("arrow.down.circle"));
    addRow(PreferencesSection::about(), QStringLiteral("prefs.about.title"), QStringLiteral("info.circle"));

    for (const ModuleKind kind : allCases<ModuleKind>()) {
        QStringList ids;
        for (const auto& module : m_app.registry().all(kind))
            if (module->hasPreferencesPane())
                ids << module->id();
        if (ids.isEmpty())
            continue;
        auto* group = new PreferencesGroupHeader(sectionTitleKey(kind), this, this);
        m_groups << group;
        m_layout->addWidget(group);
        for (const QString& id : ids) {
            const auto module = m_app.registry().module(id);
            addRow(PreferencesSection::module(id), {}, module ? module->symbolName() : QString());
        }
    }
    m_layout->addStretch(1);
    retitle();
}

void PreferencesSidebar::addRow(const PreferencesSection& section, const QString& titleKey, const QString& symbol)
{
    auto* button = new QToolButton(this);
    button->setObjectName(titleKey.isEmpty() ? QStringLiteral("prefs.sidebar.") + section.moduleID : titleKey);
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (!symbol.isEmpty())
        button->setIcon(ui::SymbolImages::icon(symbol));
    connect(button, &QToolButton::clicked, this, [this, section] {
        m_selection.setSection(section);
        // A click on the selected row must leave it checked.
        refreshRows();
    });
    m_layout->addWidget(button);
    m_rows.append({section, titleKey, button});
}

QToolButton* PreferencesSidebar::row(const PreferencesSection& section) const
{
    for (const Row& row : m_rows)
        if (row.section == section)
            return row.button;
    return nullptr;
}

void PreferencesSidebar::retitle()
{
    setAccessibleName(L::string(QStringLiteral("prefs.sidebar")));
    m_header->setAccessibleName(L::string(QStringLiteral("app.name")));
    m_icon->setAccessibleName(L::string(QStringLiteral("prefs.sidebar.icon")));
    m_name->setText(L::string(QStringLiteral("app.name")));
    const BundleVersion version = BundleVersion::current();
    m_version->setText(L::string(QStringLiteral("prefs.about.version")).arg(version.version));
    m_build->setText(L::string(QStringLiteral("prefs.sidebar.build")).arg(version.build));
    for (QLabel* label : {m_name, m_version, m_build})
        label->setAccessibleName(label->text());
    for (const Row& row : m_rows) {
        const QString text = row.titleKey.isEmpty() ? m_app.displayName(row.section.moduleID) : L::string(row.titleKey);
        row.button->setText(text);
        row.button->setAccessibleName(text);
    }
    for (PreferencesGroupHeader* group : m_groups)
        group->retitle();
    updateGeometry();
    Q_EMIT fittingWidthChanged(sizeHint().width());
}

void PreferencesSidebar::refreshRows()
{
    const auto& enabled = m_app.model().preferences().enabledModuleIDs;
    for (const Row& row : m_rows) {
        const bool usable =
            row.section.kind != PreferencesSection::Kind::module || enabled.contains(row.section.moduleID);
        row.button->setEnabled(usable);
        row.button->setChecked(m_selection.section() == row.section);
    }
}

}  // namespace qv::agent

#include "moc_PreferencesSidebar.cpp"
