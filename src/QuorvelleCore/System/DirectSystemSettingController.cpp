#include "QuorvelleCore/System/DirectSystemSettingController.h"

#include "QuorvelleCore/Foundation/Log.h"
#include "QuorvelleCore/Settings/KeyValueStore.h"
#include "QuorvelleCore/Settings/SettingsStore.h"
#include "QuorvelleCore/System/DomainDefaults.h"

namespace qv {

struct DirectSystemSettingController::StoredOriginal {
    SystemSetting setting;
    QMap<QString, PropertyListValue> originals;

    bool operator==(const StoredOriginal&) const = default;

    QJsonObject toJson() const
    {
        return QJsonObject{{QStringLiteral("setting"), json::encode(setting)},
                           {QStringLiteral("originals"), json::encode(originals)}};
    }

    static json::Decoded<StoredOriginal> fromJson(const QJsonValue& value)
    {
        if (!value.isObject())
            return Unexpected(json::typeMismatch("registro", value));
        const QJsonObject o = value.toObject();
        auto setting = json::member<SystemSetting>(o, u"setting");
        if (!setting)
            return Unexpected(setting.error());
        auto originals =
            json::decode<std::optional<QMap<QString, PropertyListValue>>>(o.value(QLatin1String("originals")));
        if (!originals)
            return Unexpected(originals.error());
        return StoredOriginal{std::move(*setting), originals->value_or(QMap<QString, PropertyListValue>())};
    }
};

QList<SystemSetting> DirectSystemSettingController::knownSettings()
{
    return {SystemSetting::nativeTiling()};
}

DirectSystemSettingController::DirectSystemSettingController(std::shared_ptr<DomainDefaults> defaults,
                                                             SettingsStore& settings, QList<SystemSetting> definitions,
                                                             Restart restart)
    : m_defaults(std::move(defaults)), m_settings(settings), m_definitions(std::move(definitions)),
      m_restart(std::move(restart))
{
}

std::optional<SystemSetting> DirectSystemSettingController::definition(const QString& id) const
{
    for (const auto& s : m_definitions) {
        if (s.id == id)
            return s;
    }
    return std::nullopt;
}

QStringList DirectSystemSettingController::appliedIDs() const
{
    return m_settings.load<QStringList>(appliedKey, {});
}

std::optional<DirectSystemSettingController::StoredOriginal>
DirectSystemSettingController::stored(const QString& id) const
{
    if (!appliedIDs().contains(id))
        return std::nullopt;
    const auto bytes = m_settings.store().data(originalKeyPrefix + id);
    if (!bytes)
        return std::nullopt;
    auto decoded = json::decodeBytes<std::optional<StoredOriginal>>(*bytes);
    if (!decoded)
        return std::nullopt;
    return std::move(*decoded);
}

bool DirectSystemSettingController::isApplied(const SystemSetting& setting) const
{
    return definition(setting.id) && stored(setting.id).has_value();
}

QList<SystemSetting> DirectSystemSettingController::applied() const
{
    QList<SystemSetting> out;
    for (const QString& id : appliedIDs()) {
        const auto def = definition(id);
        if (def && stored(id))
            out.append(*def);
    }
    return out;
}

bool DirectSystemSettingController::canApply(const SystemSetting& setting) const
{
    const auto def = definition(setting.id);
    if (!def)
        return false;
    for (auto it = def->keys.begin(); it != def->keys.end(); ++it) {
        if (!m_defaults->canChange(it.key(), def->domain))
            return false;
    }
    return true;
}

SystemSettingControlling::Result DirectSystemSettingController::apply(const SystemSetting& setting)
{
    const auto def = definition(setting.id);
    if (!def)
        return Unexpected(SystemSettingError::notPermitted);
    for (auto it = def->keys.begin(); it != def->keys.end(); ++it) {
        if (!m_defaults->canChange(it.key(), def->domain))
            return Unexpected(SystemSettingError::notPermitted);
    }

    // Values kept in memory only would not survive a crash to be restored.
    if (!m_settings.store().isPersistent()) {
        qCCritical(lcSettings).noquote()
            << QStringLiteral("valores originais de %1 ficariam só na memória; o ajuste não é aplicado").arg(def->id);
        return Unexpected(SystemSettingError::originalUnavailable);
    }
    if (!stored(def->id)) {
        if (appliedIDs().contains(def->id)) {
            // Applied before, but its record is gone: the foreign values may be our own by now.
            qCCritical(lcSettings).noquote()
                << QStringLiteral("valores originais de %1 ilegíveis; o ajuste não é aplicado de novo").arg(def->id);
            return Unexpected(SystemSettingError::originalUnavailable);
        }
        StoredOriginal record{*def, {}};
        for (auto it = def->keys.begin(); it != def->keys.end(); ++it)
            record.originals.insert(it.key(), m_defaults->read(it.key(), def->domain));
        const QString recordKey = originalKeyPrefix + def->id;
        std::optional<StoredOriginal> readBack;
        const auto saved = m_settings.save(record, recordKey);
        if (const auto bytes = saved ? m_settings.store().data(recordKey) : std::nullopt) {
            if (auto decoded = json::decodeBytes<StoredOriginal>(*bytes))
                readBack = std::move(*decoded);
        }
        bool kept = readBack == record;
        if (kept) {
            QStringList ids = appliedIDs();
            ids.append(def->id);
            kept = m_settings.save(ids, appliedKey).has_value();
        }
        if (!kept || !appliedIDs().contains(def->id)) {
            qCCritical(lcSettings).noquote()
                << QStringLiteral("valores originais de %1 não foram gravados; o ajuste não é aplicado").arg(def->id);
            return Unexpected(SystemSettingError::originalUnavailable);
        }
    }

    for (auto it = def->keys.begin(); it != def->keys.end(); ++it)
        m_defaults->write(it.value(), it.key(), def->domain);
    if (def->restartProcess && m_restart)
        m_restart(*def->restartProcess);
    return {};
}

SystemSettingControlling::Result DirectSystemSettingController::restore(const SystemSetting& setting)
{
    const auto def = definition(setting.id);
    if (!def)
        return {};
    const auto record = stored(def->id);
    if (!record)
        return {};
    for (auto it = def->keys.begin(); it != def->keys.end(); ++it) {
        // A key this build added after the values were captured was never replaced from them.
        if (record->originals.contains(it.key()))
            m_defaults->write(record->originals.value(it.key()), it.key(), def->domain);
    }
    QStringList ids = appliedIDs();
    ids.removeAll(def->id);
    // The foreign values are back; a list that still names the id only restores them once more later.
    (void)m_settings.save(ids, appliedKey);
    if (def->restartProcess && m_restart)
        m_restart(*def->restartProcess);
    return {};
}

SystemSettingControlling::Result DirectSystemSettingController::restoreAll()
{
    for (const QString& id : appliedIDs()) {
        if (definition(id) && !stored(id)) {
            qCCritical(lcSettings).noquote()
                << QStringLiteral("valores originais de %1 ilegíveis; o ajuste não pode ser restaurado").arg(id);
        }
    }
    for (const auto& setting : applied()) {
        if (auto r = restore(setting); !r)
            return r;
    }
    return {};
}

}  // namespace qv
