// satellites persist|drafts|forget-draft|trash-status: the agent's document-application modules as their panes
// drive them, over the suite domain.
#include <QDateTime>
#include <QUuid>

#include "Commands.h"
#include "NotesCore/DraftStore.h"
#include "QuorvelleCore/Bus/BusNotificationCenter.h"
#include "QuorvelleCore/Foundation/Time.h"
#include "QuorvelleCore/Satellites/SatelliteInstaller.h"
#include "QuorvelleCore/Settings/KeyValueStore.h"
#include "QuorvelleCore/Settings/RerurSettings.h"
#include "QuorvelleCore/Settings/SettingsStore.h"
#include "Satellites/ExplorerModule.h"
#include "Satellites/NotesModule.h"
#include "Satellites/PaintModule.h"

namespace qvctl {

namespace {

using namespace qv::satellites;

template <class Record>
Record recordFrom(const QString& text)
{
    const auto json = parseJson(text);
    if (!json)
        bad(QStringLiteral("not JSON: %1").arg(text));
    auto decoded = Record::fromJson(*json);
    if (!decoded)
        bad(QStringLiteral("not a settings record: %1").arg(text));
    return std::move(*decoded);
}

int persistAnswer(bool saved, qv::SettingsStore& settings, const QString& key)
{
    qv::BusNotificationCenter::session()->sync();
    if (!saved) {
        out(QStringLiteral("refused"));
        return 1;
    }
    out(QString::fromUtf8(settings.store().data(key).value_or(QByteArray("null"))));
    return 0;
}

int satellitesPersist(const QStringList& args)
{
    if (args.size() != 2)
        return wrongLine();
    auto settings = qv::RerurSettings::settingsStore();
    auto installer = std::make_shared<qv::SatelliteInstaller>();
    if (args[0] == QLatin1String("explorer")) {
        ExplorerModule module(installer, *settings, {});
        const bool saved = module.persist(recordFrom<qv::explorer::ExplorerSettings>(args[1]));
        return persistAnswer(saved, *settings, qv::explorer::ExplorerSettings::key());
    }
    if (args[0] == QLatin1String("notes")) {
        NotesModule module(installer, nullptr, *settings, {});
        const bool saved = module.persist(recordFrom<qv::notes::NotesSettings>(args[1]));
        return persistAnswer(saved, *settings, qv::notes::NotesSettings::key());
    }
    if (args[0] == QLatin1String("paint")) {
        PaintModule module(installer, nullptr, *settings);
        const bool saved = module.persist(recordFrom<qv::paint::PaintSettings>(args[1]));
        return persistAnswer(saved, *settings, qv::paint::PaintSettings::key());
    }
    bad(QStringLiteral("unknown module '%1'").arg(args[0]));
}

// One line per draft: id, name (none: "-"; a line feed written as \n), since as UTC ISO time.
int satellitesDrafts(const QStringList& args)
{
    if (!args.isEmpty())
        return wrongLine();
    auto settings = qv::RerurSettings::settingsStore();
    NotesModule module(std::make_shared<qv::SatelliteInstaller>(), nullptr, *settings, {});
    for (const auto& draft : module.retainedDrafts()) {
        QString name = draft.name.value_or(QStringLiteral("-"));
        name.replace(u'\\', QStringLiteral("\\\\")).replace(u'\n', QStringLiteral("\\n"));
        const auto since = QDateTime::fromMSecsSinceEpoch(qv::toEpochMilliseconds(draft.since), Qt::UTC);
        out(draft.id.toString(QUuid::WithoutBraces) + u' ' + name + u' ' + since.toString(Qt::ISODateWithMs));
    }
    return 0;
}

int satellitesForgetDraft(const QStringList& args)
{
    if (args.size() != 1)
        return wrongLine();
    const QUuid id = QUuid::fromString(args[0]);
    if (id.isNull())
        bad(QStringLiteral("not a draft id: %1").arg(args[0]));
    auto settings = qv::RerurSettings::settingsStore();
    NotesModule module(std::make_shared<qv::SatelliteInstaller>(), nullptr, *settings, {});
    module.forgetDraft(id);
    module.draftStore().drain();
    return 0;
}

int satellitesTrashStatus(const QStringList& args)
{
    if (!args.isEmpty())
        return wrongLine();
    auto settings = qv::RerurSettings::settingsStore();
    ExplorerModule module(std::make_shared<qv::SatelliteInstaller>(), *settings, {});
    out(QString::fromLatin1(qv::rawValue(module.trashAccessStatus())));
    return 0;
}

const Verb kSatellitePaneVerbs[] = {
    {"persist", "explorer|notes|paint JSON   stores the record as the module's pane does; prints the record stored",
     satellitesPersist},
    {"drafts", "   the editor's retained drafts: id, name, since (one per line)", satellitesDrafts},
    {"forget-draft", "UUID   discards a retained draft", satellitesForgetDraft},
    {"trash-status", "   the explorer's trash access: unknown, granted or denied", satellitesTrashStatus},
};

}  // namespace

VerbTable satellitePaneVerbs()
{
    return kSatellitePaneVerbs;
}

}  // namespace qvctl
