#pragma once

#include <variant>

#include <QHashFunctions>
#include <QString>

#include "WindowKit/WindowHandle.h"

namespace qv::switcher {

/// Who an entry stands for, kept across refreshes of the list: a window by its handle, an application by its
/// bundle identifier, a snap group by its identifier. Equal and hashed by case and payload.
struct EntryID {
    struct Window {
        windowkit::WindowHandle handle;
        bool operator==(const Window&) const = default;
    };
    struct Application {
        QString bundleID;
        bool operator==(const Application&) const = default;
    };
    struct Group {
        int id = 0;
        bool operator==(const Group&) const = default;
    };

    std::variant<Window, Application, Group> value;

    bool operator==(const EntryID&) const = default;
};

size_t qHash(const EntryID& id, size_t seed = 0) noexcept;

}  // namespace qv::switcher
