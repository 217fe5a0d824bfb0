#include "Agent/ModulePane.h"

#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "Agent/AppDelegate.h"
#include "Agent/AppModel.h"
#include "Agent/Permissions.h"
#include "QuorvelleCore/Foundation/IoPool.h"
#include "QuorvelleCore/Modules/Module.h"
#include "QuorvelleCore/Modules/ModuleRegistry.h"
#include "QuorvelleCore/Satellites/SatelliteDescriptor.h"
#include "QuorvelleCore/Satellites/SatelliteErrorReporting.h"
#include "QuorvelleCore/Satellites/SatelliteInstaller.h"
#include "QuorvelleCore/Satellites/SatelliteModuleID.h"
#include "QuorvelleCore/Settings/RerurPreferences.h"
#include "QuorvelleCoreUI/BundleIcon.h"
#include "QuorvelleCoreUI/ModulePaneContext.h"
#include "QuorvelleUI/PaneControls.h"
#include "QuorvelleUI/SymbolImages.h"
#include "Satellites/SatelliteModule.h"
#include "QuorvelleUI/SystemPalette.h"

namespace qv::agent {

namespace {

constexpr int kIconSide = 28;

QPixmap symbolPixmap(const QString& symbol, qreal devicePixelRatio)
{
    QPixmap pixmap(QSize(kIconSide, kIconSide) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    ui::SymbolImages::draw(painter, symbol, QPointF(kIconSide / 2.0, kIconSide / 2.0), 20,
                           ui::SystemPalette::color(ui::SystemColor::controlAccent));
    return pixmap;
}

}  // namespace

ModulePane::ModulePane(AppDelegate& app, QString moduleID, ShowGeneralPreferencesAction showGeneralPreferences,
                       QWidget* parent)
    : QWidget(parent), m_app(app), m_moduleID(std::move(moduleID))
{
    setObjectName(QStringLiteral("prefs.module.") + m_moduleID);
    setAccessibleName(m_app.displayName(m_moduleID));
    const auto module = m_app.registry().module(m_moduleID);
    const bool isSatellite = module && module->kind() == ModuleKind::satellite;

    // The page scrolls inside the window, as General does: a tall pane never makes the window taller than its
    // screen.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("prefs.module.scroll.") + m_moduleID);
    scroll->setAccessibleName(m_app.displayName(m_moduleID));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("prefs.module.content.") + m_moduleID);
    content->setAccessibleName(m_app.displayName(m_moduleID));

    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(14);

    auto* title = new QWidget(content);
    title->setObjectName(QStringLiteral("prefs.module.title.") + m_moduleID);
    title->setAccessibleName(m_app.displayName(m_moduleID));
    auto* row = new QHBoxLayout(title);
    row->setContentsMargins(20, 0, 0, 0);
    row->setSpacing(10);
    if (isSatellite && !module->symbolName().isEmpty()) {
        m_icon = new QLabel(title);
        m_icon->setObjectName(QStringLiteral("prefs.module.icon.") + m_moduleID);
        m_icon->setAccessibleName(m_app.displayName(m_moduleID));
        m_icon->setFixedSize(kIconSide, kIconSide);
        m_icon->setAlignment(Qt::AlignCenter);
        m_icon->setPixmap(symbolPixmap(module->symbolName(), devicePixelRatioF()));
        row->addWidget(m_icon);
    }
    auto* name = new QLabel(m_app.displayName(m_moduleID), title);
    name->setObjectName(QStringLiteral("prefs.module.name.") + m_moduleID);
    name->setAccessibleName(name->text());
    QFont font = name->font();
    font.setPointSize(15);
    font.setWeight(QFont::DemiBold);
    name->setFont(font);
    row->addWidget(name);
    row->addStretch(1);
    layout->addWidget(title);

    // A document application whose install, launch or default change failed says so until it is switched on again.
    if (SatelliteErrorReporting* errors = module ? module->satelliteErrorReporting() : nullptr) {
        auto* line = failureLine(QStringLiteral("prefs.module.error.") + m_moduleID, *errors, content);
        line->setContentsMargins(20, 0, 0, 0);
        layout->addWidget(line);
    }

    if (module) {
        ModulePaneContext context{enableControls(m_app, m_moduleID, isSatellite), std::move(showGeneralPreferences)};
        context.openSystemSettings = &Permissions::openSettings;
        if (QWidget* pane = module->makePreferencesPane(context, content))
            layout->addWidget(pane);
    }
    layout->addStretch(1);
    scroll->setWidget(content);
    if (m_icon && satelliteDescriptor(m_moduleID))
        loadIcon();
}

ModulePane::~ModulePane() = default;

const SatelliteDescriptor* ModulePane::satelliteDescriptor(const QString& moduleID)
{
    if (moduleID == SatelliteModuleID::explorer)
        return &SatelliteDescriptor::explorer();
    if (moduleID == SatelliteModuleID::notes)
        return &SatelliteDescriptor::notes();
    if (moduleID == SatelliteModuleID::paint)
        return &SatelliteDescriptor::paint();
    return nullptr;
}

ModuleEnableControls ModulePane::enableControls(AppDelegate& app, const QString& moduleID, bool isSatellite)
{
    const QPointer<AppDelegate> delegate(&app);
    ModuleEnableControls controls;
    controls.moduleID = moduleID;
    controls.isEnabled = [delegate, moduleID] {
        return delegate && delegate->model().preferences().enabledModuleIDs.contains(moduleID);
    };
    controls.setEnabled = [delegate, moduleID](bool on) {
        if (delegate)
            delegate->setModuleEnabled(on, moduleID);
    };
    if (isSatellite) {
        controls.keepInDock = ModuleEnableControls::KeepInDock{
            [delegate, moduleID] { return !delegate || delegate->model().preferences().keepsInDock(moduleID); },
            [delegate, moduleID](bool on) {
                // A refused write is logged by the store and leaves the switch at the stored value.
                if (delegate)
                    (void)delegate->setKeepsInDock(on, moduleID);
            },
        };
    }
    return controls;
}

QLabel* ModulePane::failureLine(const QString& identifier, SatelliteErrorReporting& errors, QWidget* parent)
{
    auto* line = ui::PaneControls::errorLine(identifier, QString(), parent);
    const auto show = [line, errors = &errors] {
        const auto failure = errors->lastFailure();
        line->setText(failure ? satellites::SatelliteModule::failureText(*failure) : QString());
        line->setAccessibleName(line->text());
        line->setVisible(failure.has_value());
    };
    show();
    errors.observeLastFailure(line, show);
    return line;
}

void ModulePane::loadIcon()
{
    // The bundle is found on the I/O pool (its digests may be read); the icon is made here.
    auto job = runIo([descriptor = *satelliteDescriptor(m_moduleID), locations = m_app.satelliteLocations()](
                         std::stop_token) { return SatelliteInstaller::appIconLocation(descriptor, locations); });
    auto* watcher = new QFutureWatcher<std::optional<QString>>(this);
    connect(watcher, &QFutureWatcher<std::optional<QString>>::finished, this, [this, watcher] {
        const std::optional<QString> location = watcher->result();
        watcher->deleteLater();
        if (!location)
            return;
        if (const auto icon = BundleIcon::of(*location))
            m_icon->setPixmap(icon->pixmap(QSize(kIconSide, kIconSide)));
    });
    watcher->setFuture(job.future());
}

}  // namespace qv::agent

#include "moc_ModulePane.cpp"
