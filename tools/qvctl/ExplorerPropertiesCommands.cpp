// qvctl explorer permission-text, properties and set-flag: the properties window's model and its flag changes.
//
//   qvctl explorer permission-text MODE
//        the permission text of an octal mode: rwxr-xr-x (755)
//   qvctl explorer properties PATH
//        loads the window's model headless, waits for the folder tally and the details, and prints the model as a
//        JSON object; an item that cannot be read gives its failure as the strings-table key
//   qvctl explorer set-flag PATH hidden|locked on|off
//        changes the flag as the window does, its alerts recorded; prints ok, or the alert's key and exits 1
// Bad arguments: a message and exit 2.

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>

#include "BadInput.h"
#include "Commands.h"
#include "ExplorerApp/OperationReportRow.h"
#include "ExplorerApp/PropertiesModel.h"
#include "ExplorerApp/PropertiesWindowController.h"
#include "ExplorerApp/RecordingExplorerDialogs.h"
#include "ExplorerCore/DiskFileSystem.h"
#include "ExplorerCore/FolderTemplateAttributes.h"
#include "ExplorerCore/FolderTemplateStore.h"
#include "FutureWait.h"
#include "QuorvelleCore/Foundation/EnumTable.h"
#include "QuorvelleCore/Foundation/L.h"
#include "Verbs.h"

namespace qvctl {

namespace {

using qv::explorerapp::PropertiesModel;
using qv::explorerapp::PropertiesWindowController;

int explorerPermissionText(const QStringList& args)
{
    if (args.size() != 1)
        return wrongLine();
    bool ok = false;
    const uint mode = args[0].toUInt(&ok, 8);
    // A mode holds the file type and the permission bits: 16 bits at most.
    if (!ok || mode > 0177777)
        bad(QStringLiteral("MODE must be an octal number up to 177777"));
    out(PropertiesModel::permissionText(int(mode)));
    return 0;
}

PropertiesWindowController::Services propertiesServices(std::shared_ptr<qv::explorerapp::ExplorerDialogs> dialogs)
{
    PropertiesWindowController::Services services;
    services.fs = std::make_shared<qv::explorer::DiskFileSystem>();
    services.templates = std::make_shared<qv::explorer::FolderTemplateStore>(
        std::make_shared<qv::explorer::XattrFolderTemplateAttributes>(), nullptr);
    services.dialogs = std::move(dialogs);
    return services;
}

void settle(const PropertiesWindowController& controller)
{
    (void)qvctl::runEventsUntil([&controller] { return !controller.isBusy(); }, std::nullopt);
}

QJsonValue optionalTemplate(const std::optional<qv::explorer::FolderTemplate>& value)
{
    return value ? QJsonValue(qv::rawString(*value)) : QJsonValue();
}

int explorerProperties(const QStringList& args)
{
    if (args.size() != 1)
        return wrongLine();
    PropertiesWindowController controller(args[0], propertiesServices(nullptr));
    settle(controller);
    const PropertiesModel& m = controller.model();
    QJsonArray details;
    for (const auto& line : m.details())
        details.append(QJsonObject{{QStringLiteral("label"), line.labelKey}, {QStringLiteral("value"), line.value}});
    QJsonValue inherited;
    if (const auto& resolved = m.inheritedTemplate()) {
        inherited = QJsonObject{{QStringLiteral("template"), qv::rawString(resolved->folderTemplate)},
                                {QStringLiteral("origin"), resolved->origin}};
    }
    printJson(QJsonObject{
        {QStringLiteral("name"), m.name()},
        {QStringLiteral("kind"), m.kind()},
        {QStringLiteral("sizeText"), m.sizeText()},
        {QStringLiteral("isMeasuring"), m.isMeasuring()},
        {QStringLiteral("containsText"), m.containsText()},
        {QStringLiteral("location"), m.location()},
        {QStringLiteral("created"), m.created()},
        {QStringLiteral("modified"), m.modified()},
        {QStringLiteral("accessed"), m.accessed()},
        {QStringLiteral("permissions"), m.permissions()},
        {QStringLiteral("owner"), m.owner()},
        {QStringLiteral("group"), m.group()},
        {QStringLiteral("tags"), QJsonArray::fromStringList(m.tags())},
        {QStringLiteral("defaultApp"), m.defaultApp()},
        {QStringLiteral("canChangeDefaultApp"), m.canChangeDefaultApp()},
        {QStringLiteral("canChangeIcon"), m.canChangeIcon()},
        {QStringLiteral("isHidden"), m.isHidden()},
        {QStringLiteral("isLocked"), m.isLocked()},
        {QStringLiteral("flagsLoaded"), m.flagsLoaded()},
        {QStringLiteral("failure"), controller.failureKey() ? QJsonValue(*controller.failureKey()) : QJsonValue()},
        {QStringLiteral("details"), details},
        {QStringLiteral("showsDetailsTab"), m.showsDetailsTab()},
        {QStringLiteral("detailsLoaded"), m.detailsLoaded()},
        {QStringLiteral("canCustomize"), m.canCustomize()},
        {QStringLiteral("ownTemplate"), optionalTemplate(m.ownTemplate())},
        {QStringLiteral("inheritedTemplate"), inherited},
    });
    return 0;
}

// The strings-table key whose text an alert showed.
QString alertKey(const QString& message)
{
    for (const auto& entry : qv::EnumTraits<qv::explorer::OperationError>::entries) {
        const QString key = qv::explorerapp::messageKey(entry.value);
        if (qv::L::string(key) == message)
            return key;
    }
    if (qv::L::string(u"explorer.folderIcon.invalidImage"_qs) == message)
        return u"explorer.folderIcon.invalidImage"_qs;
    return message;
}

int explorerSetFlag(const QStringList& args)
{
    if (args.size() != 3)
        return wrongLine();
    const QString& flag = args[1];
    const QString& state = args[2];
    if ((flag != u"hidden" && flag != u"locked") || (state != u"on" && state != u"off"))
        return wrongLine();
    auto dialogs = std::make_shared<qv::explorerapp::RecordingExplorerDialogs>();
    QStringList alerts;
    dialogs->onError = [&alerts](QString message) -> QCoro::Task<> {
        alerts.append(message);
        co_return;
    };
    PropertiesWindowController controller(args[0], propertiesServices(dialogs));
    settle(controller);
    if (controller.failureKey()) {
        out(*controller.failureKey());
        return 1;
    }
    bool finished = false;
    QObject::connect(&controller, &PropertiesWindowController::changeFinished, [&finished] { finished = true; });
    PropertiesModel& m = controller.model();
    const bool value = state == u"on";
    // As the window's check box does: the field first, then the request.
    if (flag == u"hidden") {
        m.setHidden(value);
        m.onSetHidden(value);
    } else {
        m.setLocked(value);
        m.onSetLocked(value);
    }
    (void)qvctl::runEventsUntil([&finished] { return finished; }, std::nullopt);
    if (!alerts.isEmpty()) {
        out(alertKey(alerts.first()));
        return 1;
    }
    out(QStringLiteral("ok"));
    return 0;
}

const Verb kExplorerPropertiesVerbs[] = {
    {"permission-text", "MODE   the permission text of an octal mode", explorerPermissionText},
    {"properties", "PATH   the properties window's model as JSON, once loaded and tallied",
     [](const QStringList& args) { return explorerProperties(explorerItemArguments(args)); }},
    {"set-flag", "PATH hidden|locked on|off   changes the flag as the window does: ok or the alert's key",
     [](const QStringList& args) { return explorerSetFlag(explorerItemArguments(args)); }},
};

}  // namespace

VerbTable explorerPropertiesVerbs()
{
    return kExplorerPropertiesVerbs;
}

}  // namespace qvctl
