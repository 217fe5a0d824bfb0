#include "ExplorerApp/SettingsMemberWrite.h"

#include <memory>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QPromise>

#include "QuorvelleCore/Foundation/Log.h"
#include "QuorvelleCore/Foundation/WhenFinished.h"
#include "QuorvelleCore/Settings/PreferenceWriter.h"

namespace qv::explorerapp {

MemberChanges changedMembers(const QJsonObject& before, const QJsonObject& after)
{
    MemberChanges changes;
    for (auto it = after.begin(); it != after.end(); ++it)
        if (!before.contains(it.key()) || before.value(it.key()) != it.value())
            changes.set.insert(it.key(), it.value());
    for (auto it = before.begin(); it != before.end(); ++it)
        if (!after.contains(it.key()))
            changes.removed.append(it.key());
    return changes;
}

void writeChangedMembers(PreferenceWriter& writer, std::shared_ptr<PreferencesProviding> preferences,
                         const QString& key, const MemberChanges& changed, const QJsonObject& whole)
{
    if (changed.isEmpty() || !preferences)
        return;
    // The shared store is held by the write itself: the writer may go while the read is under way.
    writer.write(key, [preferences, key, changed, whole](PreferencesProviding&) -> QFuture<bool> {
        auto promise = std::make_shared<QPromise<bool>>();
        promise->start();
        QFuture<bool> done = promise->future();
        auto finish = [promise](bool stored) {
            promise->addResult(stored);
            promise->finish();
        };
        whenFinished(preferences->data(key), QCoreApplication::instance(),
                     [preferences, key, changed, whole, finish](std::optional<std::optional<QByteArray>> bytes) {
                         QJsonObject record = whole;
                         if (bytes && *bytes) {
                             QJsonParseError error{};
                             const QJsonDocument stored = QJsonDocument::fromJson(**bytes, &error);
                             if (stored.isObject()) {
                                 record = stored.object();
                                 for (auto it = changed.set.begin(); it != changed.set.end(); ++it)
                                     record.insert(it.key(), it.value());
                                 for (const QString& name : changed.removed)
                                     record.remove(name);
                             } else {
                                 qCWarning(lcExplorerSettings).noquote()
                                     << QStringLiteral("%1 ilegível: regravado inteiro").arg(key);
                             }
                         }
                         whenFinished(preferences->setData(QJsonDocument(record).toJson(QJsonDocument::Compact), key),
                                      QCoreApplication::instance(),
                                      [finish](std::optional<bool> stored) { finish(stored.value_or(false)); });
                     });
        return done;
    });
}

}  // namespace qv::explorerapp
