#include "Agent/GeneralPane.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "Agent/AppDelegate.h"
#include "Agent/AppModel.h"
#include "Agent/LanguageChoice.h"
#include "Agent/ModulePane.h"
#include "Agent/Permissions.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Foundation/Overloaded.h"
#include "QuorvelleCore/Keys/ShortcutScope.h"
#include "QuorvelleCore/Keys/ShortcutStyle.h"
#include "QuorvelleCore/Keys/TwinRule.h"
#include "QuorvelleCore/Modules/Module.h"
#include "QuorvelleCore/Modules/ModuleRegistry.h"
#include "QuorvelleCore/Modules/OnboardingState.h"
#include "QuorvelleCore/Modules/PermissionState.h"
#include "QuorvelleCore/Satellites/SatelliteErrorReporting.h"
#include "QuorvelleCore/Satellites/SatelliteModuleID.h"
#include "QuorvelleCore/Settings/RerurPreferences.h"
#include "QuorvelleUI/PaneControls.h"
#include "QuorvelleUI/SymbolImages.h"
#include "QuorvelleUI/SystemPalette.h"

namespace qv::agent {

namespace PC = ui::PaneControls;

namespace {

template <class E>
int caseIndex(E value)
{
    const auto cases = allCases<E>();
    for (std::size_t i = 0; i < cases.size(); ++i)
        if (cases[i] == value)
            return int(i);
    return -1;
}

template <class E>
QStringList caseTitles()
{
    QStringList titles;
    for (const E value : allCases<E>())
        titles << L::string(titleKey(value));
    return titles;
}

template <class E>
E caseAt(int index)
{
    return allCases<E>()[std::size_t(index)];
}

}  // namespace

GeneralPane::GeneralPane(AppDelegate& app, QWidget* parent) : ui::RebuildingPane(parent), m_app(app)
{
    setObjectName(QStringLiteral("prefs.general"));
    const AppModel* model = &m_app.model();
    for (auto changed :
         {&AppModel::preferencesChanged, &AppModel::languageVersionChanged, &AppModel::hotkeyErrorChanged,
          &AppModel::launchesAtLoginChanged, &AppModel::loginItemErrorChanged, &AppModel::accessibilityGrantedChanged,
          &AppModel::screenRecordingGrantedChanged, &AppModel::appliedSystemSettingsChanged,
          &AppModel::systemSettingsErrorChanged})
        connect(model, changed, this, &GeneralPane::rebuild);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &GeneralPane::applicationStateChanged);
    rebuild();
}

GeneralPane::~GeneralPane() = default;

QWidget* GeneralPane::buildContent()
{
    // Named again with each build: a language change builds the page anew.
    setAccessibleName(L::string(QStringLiteral("prefs.general.title")));
    auto* content = new QWidget;
    PC::identify(*content, QStringLiteral("prefs.general.content"), L::string(QStringLiteral("prefs.general.title")));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(14);
    if (m_saveError)
        layout->addWidget(PC::errorLine(QStringLiteral("prefs.general.saveError"),
                                        L::string(QStringLiteral("prefs.general.saveError")).arg(*m_saveError),
                                        content));
    for (const ModuleKind kind : allCases<ModuleKind>()) {
        QStringList ids;
        for (const auto& module : m_app.registry().all(kind))
            ids << module->id();
        if (!ids.isEmpty())
            addModulesSection(*layout, kind, ids, content);
    }
    addBehaviorSection(*layout, content);
    addPermissionsSection(*layout, content);
    addSystemSection(*layout, content);
    layout->addStretch(1);
    return content;
}

void GeneralPane::addModulesSection(QVBoxLayout& layout, ModuleKind kind, const QStringList& ids, QWidget* content)
{
    const QString title = kind == ModuleKind::builtIn ? L::string(QStringLiteral("prefs.modules.title"))
                                                      : L::string(QStringLiteral("prefs.satellites.title"));
    QGroupBox* section = PC::section(QStringLiteral("prefs.general.section.") + rawString(kind), title, content);
    QFormLayout* form = PC::formOf(*section);
    const AppModel& model = m_app.model();
    if (kind == ModuleKind::builtIn && model.hotkeyError())
        form->addRow(PC::errorLine(QStringLiteral("prefs.general.hotkeyError"), *model.hotkeyError(), section));
    for (const QString& id : ids) {
        auto* row = new QWidget(section);
        PC::identify(*row, QStringLiteral("prefs.general.moduleRow.") + id, m_app.displayName(id));
        auto* stack = new QVBoxLayout(row);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(4);
        stack->addWidget(PC::toggle(
            QStringLiteral("prefs.general.module.") + id, m_app.displayName(id),
            model.preferences().enabledModuleIDs.contains(id), [this, id](bool on) { m_app.setModuleEnabled(on, id); },
            row));
        // A document application that failed to switch on says so under the switch the user clicked: the explorer's
        // switch springs back, and its page, where the same line shows, cannot be opened while it is off.
        if (const auto module = m_app.registry().module(id))
            if (SatelliteErrorReporting* errors = module->satelliteErrorReporting())
                stack->addWidget(
                    ModulePane::failureLine(QStringLiteral("prefs.general.moduleError.") + id, *errors, row));
        stack->addWidget(PC::note(
            QStringLiteral("prefs.general.systemChanges.") + id,
            L::string(QStringLiteral("prefs.general.systemChanges")) + QStringLiteral(": ") + systemChanges(id), row));
        form->addRow(row);
    }
    layout.addWidget(section);
}

void GeneralPane::addBehaviorSection(QVBoxLayout& layout, QWidget* content)
{
    QGroupBox* section = PC::section(QStringLiteral("prefs.general.section.behavior"), {}, content);
    QFormLayout* form = PC::formOf(*section);
    const AppModel& model = m_app.model();
    const RerurPreferences& preferences = model.preferences();

    form->addRow(PC::toggle(
        QStringLiteral("prefs.general.launchAtLogin"), L::string(QStringLiteral("prefs.general.launchAtLogin")),
        model.launchesAtLogin(), [this](bool on) { report(m_app.setLaunchesAtLogin(on)); }, section));
    if (model.loginItemError())
        form->addRow(
            PC::errorLine(QStringLiteral("prefs.general.launchAtLoginError"), *model.loginItemError(), section));

    QStringList presences;
    for (const RerurPresence presence : allCases<RerurPresence>())
        presences << L::string(QStringLiteral("prefs.general.presence.") + rawString(presence));
    const QString presenceLabel = L::string(QStringLiteral("prefs.general.presence"));
    form->addRow(presenceLabel, PC::picker(
                                    QStringLiteral("prefs.general.presence"), presenceLabel, presences,
                                    caseIndex(preferences.presence),
                                    [this](int index) {
                                        const auto presence = caseAt<RerurPresence>(index);
                                        write([presence](RerurPreferences& p) { p.presence = presence; });
                                    },
                                    section));

    const QString languageLabel = L::string(QStringLiteral("prefs.general.language"));
    form->addRow(languageLabel, PC::picker(
                                    QStringLiteral("prefs.general.language"), languageLabel,
                                    caseTitles<LanguageChoice>(), caseIndex(languageChoice(preferences.language)),
                                    [this](int index) {
                                        report(m_app.applyLanguage(languageIdentifier(caseAt<LanguageChoice>(index))));
                                    },
                                    section));
    form->addRow(PC::note(QStringLiteral("prefs.general.language.note"),
                          L::string(QStringLiteral("prefs.general.language.note")), section));

    addShortcutControls(*form, section);
    layout.addWidget(section);
}

void GeneralPane::addShortcutControls(QLayout& layout, QWidget* section)
{
    auto& form = static_cast<QFormLayout&>(layout);
    const RerurPreferences& preferences = m_app.model().preferences();
    const QString scopeLabel = L::string(QStringLiteral("prefs.general.shortcutScope"));
    form.addRow(scopeLabel, PC::picker(
                                QStringLiteral("prefs.general.shortcutScope"), scopeLabel, caseTitles<ShortcutScope>(),
                                caseIndex(preferences.shortcutScope),
                                [this](int index) {
                                    const auto scope = caseAt<ShortcutScope>(index);
                                    write([scope](RerurPreferences& p) { p.shortcutScope = scope; });
                                },
                                section));

    const QString styleLabel = L::string(QStringLiteral("prefs.general.shortcutStyle"));
    const QString twinLabel = L::string(QStringLiteral("prefs.general.twinRule"));
    if (preferences.shortcutScope == ShortcutScope::shared) {
        auto writeShared = [this](const ShortcutPolicy& policy) {
            write([policy](RerurPreferences& p) { p.setSharedShortcutPolicy(policy); });
        };
        const ShortcutPolicy shared = preferences.sharedShortcutPolicy();
        form.addRow(styleLabel,
                    stylePicker(shared, QStringLiteral("prefs.general.shortcutStyle"), true, writeShared, section));
        form.addRow(twinLabel,
                    twinsPicker(shared, QStringLiteral("prefs.general.twinRule"), true, writeShared, section));
        form.addRow(PC::note(QStringLiteral("prefs.general.shortcutStyle.note"),
                             L::string(QStringLiteral("prefs.general.shortcutStyle.note")), section));
        return;
    }
    for (const QString& id : SatelliteModuleID::all) {
        auto writeOne = [this, id](const ShortcutPolicy& policy) {
            write([policy, id](RerurPreferences& p) { p.setShortcutPolicy(policy, id); });
        };
        const ShortcutPolicy policy = preferences.shortcutPolicy(id);
        auto* row = new QWidget(section);
        PC::identify(*row, QStringLiteral("prefs.general.") + id + QStringLiteral(".shortcutPolicy"),
                     m_app.displayName(id));
        auto* pickers = new QHBoxLayout(row);
        pickers->setContentsMargins(0, 0, 0, 0);
        pickers->setSpacing(8);
        pickers->addWidget(stylePicker(policy, QStringLiteral("prefs.general.") + id + QStringLiteral(".shortcutStyle"),
                                       false, writeOne, row));
        pickers->addWidget(twinsPicker(policy, QStringLiteral("prefs.general.") + id + QStringLiteral(".twinRule"),
                                       false, writeOne, row));
        form.addRow(m_app.displayName(id), row);
    }
    form.addRow(PC::note(QStringLiteral("prefs.general.shortcutScope.perApp.note"),
                         L::string(QStringLiteral("prefs.general.shortcutScope.perApp.note")), section));
}

QWidget* GeneralPane::stylePicker(const ShortcutPolicy& policy, const QString& identifier, bool labelled,
                                  std::function<void(const ShortcutPolicy&)> write, QWidget* parent)
{
    const QString label = L::string(QStringLiteral("prefs.general.shortcutStyle"));
    // Without a label of its own the row's title names the application.
    const QString name = labelled ? label : QStringLiteral("%1: %2").arg(parent->accessibleName(), label);
    return PC::picker(
        identifier, name, caseTitles<ShortcutStyle>(), caseIndex(shortcutStyle(policy.primary)),
        [policy, write = std::move(write)](int index) {
            write(ShortcutPolicy{primaryModifier(caseAt<ShortcutStyle>(index)), policy.twins});
        },
        parent);
}

QWidget* GeneralPane::twinsPicker(const ShortcutPolicy& policy, const QString& identifier, bool labelled,
                                  std::function<void(const ShortcutPolicy&)> write, QWidget* parent)
{
    const QString label = L::string(QStringLiteral("prefs.general.twinRule"));
    const QString name = labelled ? label : QStringLiteral("%1: %2").arg(parent->accessibleName(), label);
    QComboBox* picker = PC::picker(
        identifier, name, caseTitles<TwinRule>(), caseIndex(policy.twins),
        [policy, write = std::move(write)](int index) {
            write(ShortcutPolicy{policy.primary, caseAt<TwinRule>(index)});
        },
        parent);
    // Command is the primary key already: there is nothing to twin, but the rule stays for a later switch back.
    picker->setEnabled(policy.primary != ModifierCombo::command);
    return picker;
}

void GeneralPane::addPermissionsSection(QVBoxLayout& layout, QWidget* content)
{
    QGroupBox* section = PC::section(QStringLiteral("prefs.general.section.permissions"),
                                     L::string(QStringLiteral("prefs.general.permissions")), content);
    QFormLayout* form = PC::formOf(*section);
    const AppModel& model = m_app.model();
    // No Linux settings program has a page for either permission, so the rows show the state without a button.
    addPermissionRow(*form, section, QStringLiteral("accessibility"), PermissionKind::accessibility,
                     model.accessibilityGranted());
    addPermissionRow(*form, section, QStringLiteral("screenRecording"), PermissionKind::screenRecording,
                     model.screenRecordingGranted());
    layout.addWidget(section);
}

void GeneralPane::addPermissionRow(QLayout& layout, QWidget* section, const QString& rowID, PermissionKind kind,
                                   bool granted)
{
    auto& form = static_cast<QFormLayout&>(layout);
    const QString title = kind == PermissionKind::accessibility
                              ? L::string(QStringLiteral("permission.accessibility"))
                              : L::string(QStringLiteral("permission.screenRecording"));
    QSet<QString> enabled;
    for (const QString& id : m_app.model().preferences().enabledModuleIDs)
        enabled.insert(id);
    enabled.insert(OnboardingState::rerurModuleID);
    const PermissionState state = permissionState(kind, granted, m_app.allOnboardingItems(), enabled);

    QString text;
    QString symbol;
    ui::SystemColor colour = ui::SystemColor::red;
    std::visit(overloaded{
                   [&](const permissionstate::Granted&) {
                       text = L::string(QStringLiteral("prefs.general.permission.granted"));
                       symbol = QStringLiteral("checkmark.circle.fill");
                       colour = ui::SystemColor::green;
                   },
                   [&](const permissionstate::Partial& partial) {
                       QStringList names;
                       for (const QString& id : partial.moduleIDs)
                           names << m_app.displayName(id);
                       text = L::string(QStringLiteral("prefs.general.permission.partial")).arg(names.join(u", "));
                       symbol = QStringLiteral("exclamationmark.triangle.fill");
                       colour = ui::SystemColor::orange;
                   },
                   [&](const permissionstate::Missing&) {
                       text = L::string(QStringLiteral("prefs.general.permission.missing"));
                       symbol = QStringLiteral("xmark.circle.fill");
                       colour = ui::SystemColor::red;
                   },
               },
               state);

    auto* row = new QWidget(section);
    PC::identify(*row, QStringLiteral("prefs.general.permissionRow.") + rowID, title);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto* titleLabel = new QLabel(title, row);
    PC::identify(*titleLabel, QStringLiteral("prefs.general.permissionTitle.") + rowID, title);
    line->addWidget(titleLabel);
    line->addStretch(1);
    QPalette palette = row->palette();
    palette.setColor(QPalette::WindowText, ui::SystemPalette::color(colour));
    auto* icon = new QLabel(row);
    PC::identify(*icon, QStringLiteral("prefs.general.permissionSymbol.") + rowID, text);
    const int side = icon->fontMetrics().height();
    icon->setPixmap(ui::SymbolImages::icon(symbol).pixmap(side, side));
    line->addWidget(icon);
    auto* stateLabel = new QLabel(text, row);
    PC::identify(*stateLabel, QStringLiteral("prefs.general.permission.") + rowID, text);
    stateLabel->setPalette(palette);
    line->addWidget(stateLabel);
    form.addRow(row);
}

void GeneralPane::addSystemSection(QVBoxLayout& layout, QWidget* content)
{
    QGroupBox* section = PC::section(QStringLiteral("prefs.general.section.system"), {}, content);
    QFormLayout* form = PC::formOf(*section);
    const AppModel& model = m_app.model();
    form->addRow(PC::button(
        QStringLiteral("prefs.general.reopenSetup"), L::string(QStringLiteral("prefs.general.reopenSetup")),
        [this] { m_app.showOnboarding(m_app.allOnboardingItems(), true); }, section));
    QPushButton* revert = PC::button(
        QStringLiteral("prefs.general.revertSystem"), L::string(QStringLiteral("prefs.general.revertSystem")),
        [this] { m_app.revertSystemSettings(); }, section);
    revert->setEnabled(!model.appliedSystemSettings().isEmpty());
    form->addRow(revert);
    if (model.systemSettingsError())
        form->addRow(
            PC::errorLine(QStringLiteral("prefs.general.systemSettingsError"), *model.systemSettingsError(), section));
    layout.addWidget(section);
}

QString GeneralPane::systemChanges(const QString& moduleID) const
{
    const auto module = m_app.registry().module(moduleID);
    QSet<QString> settingIDs;
    if (module) {
        for (const OnboardingItem& item : module->onboardingItems())
            if (const auto* change = std::get_if<onboardingkind::SystemSettingChange>(&item.kind))
                settingIDs.insert(change->setting.id);
    }
    QStringList titles;
    for (const SystemSetting& setting : m_app.model().appliedSystemSettings())
        if (settingIDs.contains(setting.id))
            titles << L::string(setting.titleKey);
    return titles.isEmpty() ? L::string(QStringLiteral("prefs.general.noSystemChanges")) : titles.join(u", ");
}

void GeneralPane::write(const std::function<void(RerurPreferences&)>& change)
{
    report(m_app.storePreferences(change));
}

void GeneralPane::report(const Expected<void, QString>& result)
{
    if (result)
        m_saveError.reset();
    else
        m_saveError = result.error();
    rebuild();
}

void GeneralPane::applicationStateChanged(Qt::ApplicationState state)
{
    if (state == Qt::ApplicationActive)
        m_app.refreshSystemState();
}

}  // namespace qv::agent

#include "moc_GeneralPane.cpp"
