#pragma once

#include <memory>
#include <optional>

#include <QRect>
#include <QString>

namespace qv {

class KeyValueStore;

/// Window frames kept by autosave name, shared by every program's windows: in the store given here (the
/// program's own defaults, under "windowFrame." and the name), else for the life of the process. Main thread.
namespace WindowFrames {

void setStore(std::shared_ptr<KeyValueStore> store);
/// None when nothing valid is stored under the name.
std::optional<QRect> saved(const QString& name);
void save(const QString& name, const QRect& frame);

}  // namespace WindowFrames

}  // namespace qv
