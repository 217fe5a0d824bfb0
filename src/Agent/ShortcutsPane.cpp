#include "Agent/ShortcutsPane.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "Agent/AppDelegate.h"
#include "Agent/AppModel.h"
#include "Agent/ShortcutRecorder.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Foundation/Overloaded.h"
#include "QuorvelleCore/Modules/Module.h"
#include "QuorvelleCore/Modules/ModuleCoordinator.h"
#include "QuorvelleCore/Modules/ModuleRegistry.h"
#include "QuorvelleUI/PaneControls.h"

namespace qv::agent {

namespace PC = ui::PaneControls;

ShortcutsPane::ShortcutsPane(AppDelegate& app, QWidget* parent) : ui::RebuildingPane(parent), m_app(app)
{
    setObjectName(QStringLiteral("prefs.shortcuts"));
    const AppModel* model = &m_app.model();
    for (auto changed : {&AppModel::hotkeysVersionChanged, &AppModel::languageVersionChanged,
                         &AppModel::preferencesChanged, &AppModel::hotkeyErrorChanged})
        connect(model, changed, this, &ShortcutsPane::rebuild);
    rebuild();
}

ShortcutsPane::~ShortcutsPane() = default;

QWidget* ShortcutsPane::buildContent()
{
    // Named again with each build: a language change builds the page anew.
    setAccessibleName(L::string(QStringLiteral("prefs.shortcuts.title")));
    auto* content = new QWidget;
    PC::identify(*content, QStringLiteral("prefs.shortcuts.content"),
                 L::string(QStringLiteral("prefs.shortcuts.title")));
    QList<HotkeyClaim> claims;
    for (const auto& module : m_app.registry().all())
        if (m_app.registry().isEnabled(module->id()))
            claims.append(module->hotkeys());

    if (claims.isEmpty()) {
        auto* layout = new QVBoxLayout(content);
        auto* empty = new QLabel(L::string(QStringLiteral("prefs.shortcuts.empty")), content);
        PC::identify(*empty, QStringLiteral("prefs.shortcuts.empty"), empty->text());
        empty->setForegroundRole(QPalette::PlaceholderText);
        empty->setAlignment(Qt::AlignCenter);
        empty->setWordWrap(true);
        layout->addWidget(empty);
        return content;
    }

    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(14);
    if (const auto& error = m_app.model().hotkeyError())
        layout->addWidget(PC::errorLine(QStringLiteral("prefs.shortcuts.hotkeyError"), *error, content));
    QGroupBox* section = PC::section(QStringLiteral("prefs.shortcuts.rows"), {}, content);
    QFormLayout* form = PC::formOf(*section);
    for (const HotkeyClaim& claim : claims) {
        const QString rowID = claim.ownerID + u'.' + claim.actionID;
        const QString title = L::string(claim.titleKey);
        auto* row = new QWidget(section);
        PC::identify(*row, QStringLiteral("prefs.shortcuts.row.") + rowID, title);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto* texts = new QVBoxLayout;
        auto* name = new QLabel(m_app.displayName(claim.ownerID), row);
        PC::identify(*name, QStringLiteral("prefs.shortcuts.module.") + rowID, name->text());
        texts->addWidget(name);
        texts->addWidget(PC::note(QStringLiteral("prefs.shortcuts.action.") + rowID, title, row));
        line->addLayout(texts, 1);
        auto* recorder = new ShortcutRecorder(m_app, claim.ownerID, claim.actionID, title, claim.binding, row);
        line->addWidget(recorder);
        connect(recorder, &ShortcutRecorder::bindingAccepted, this,
                [this, recorder = QPointer(recorder), owner = claim.ownerID,
                 action = claim.actionID](const HotkeyBinding& binding) { rebind(recorder, binding, owner, action); });
        form->addRow(row);
    }
    layout->addWidget(section);
    layout->addStretch(1);
    return content;
}

void ShortcutsPane::rebind(ShortcutRecorder* recorder, const HotkeyBinding& binding, const QString& ownerID,
                           const QString& actionID)
{
    const ShortcutProposal proposal = m_app.coordinator().rebind(binding, actionID, ownerID);
    if (std::holds_alternative<proposal::Accepted>(proposal)) {
        m_app.model().incrementHotkeysVersion();
        return;
    }
    // The recorder must not show a binding the module does not have.
    if (recorder)
        recorder->showBinding(actualBinding(ownerID, actionID), refusalText(proposal));
}

std::optional<HotkeyBinding> ShortcutsPane::actualBinding(const QString& ownerID, const QString& actionID) const
{
    if (const auto module = m_app.registry().module(ownerID))
        for (const HotkeyClaim& claim : module->hotkeys())
            if (claim.actionID == actionID)
                return claim.binding;
    return std::nullopt;
}

QString ShortcutsPane::refusalText(const ShortcutProposal& proposal) const
{
    return std::visit(
        overloaded{
            [](const proposal::Accepted&) { return QString(); },
            [this](const proposal::Conflict& conflict) {
                return L::string(QStringLiteral("prefs.shortcuts.conflict"))
                    .arg(m_app.displayName(conflict.existing.ownerID));
            },
            [](const proposal::RejectedNoModifier&) { return L::string(QStringLiteral("prefs.shortcuts.noModifier")); },
            [](const proposal::RejectedReservedBySystem&) {
                return L::string(QStringLiteral("prefs.shortcuts.reserved"));
            },
        },
        proposal);
}

}  // namespace qv::agent

#include "moc_ShortcutsPane.cpp"
