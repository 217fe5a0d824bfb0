#include "QuorvelleCoreUI/WindowFrames.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

#include "QuorvelleCore/Settings/KeyValueStore.h"

namespace qv::WindowFrames {

namespace {

QHash<QString, QRect>& savedFrames()
{
    static QHash<QString, QRect> frames;
    return frames;
}

std::shared_ptr<KeyValueStore>& frameStore()
{
    static std::shared_ptr<KeyValueStore> store;
    return store;
}

QString frameKey(const QString& name)
{
    return QStringLiteral("windowFrame.") + name;
}

}  // namespace

void setStore(std::shared_ptr<KeyValueStore> store)
{
    frameStore() = std::move(store);
}

std::optional<QRect> saved(const QString& name)
{
    if (const auto& store = frameStore()) {
        const auto bytes = store->data(frameKey(name));
        const QJsonArray values = bytes ? QJsonDocument::fromJson(*bytes).array() : QJsonArray();
        if (values.size() != 4)
            return std::nullopt;
        const QRect frame(values[0].toInt(), values[1].toInt(), values[2].toInt(), values[3].toInt());
        return frame.isValid() ? std::optional<QRect>(frame) : std::nullopt;
    }
    const auto it = savedFrames().constFind(name);
    return it == savedFrames().constEnd() ? std::nullopt : std::optional<QRect>(*it);
}

void save(const QString& name, const QRect& frame)
{
    if (const auto& store = frameStore()) {
        const QJsonArray values{frame.x(), frame.y(), frame.width(), frame.height()};
        store->set(QJsonDocument(values).toJson(QJsonDocument::Compact), frameKey(name));
        return;
    }
    savedFrames().insert(name, frame);
}

}  // namespace qv::WindowFrames
