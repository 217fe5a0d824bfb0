#pragma once

#include <memory>
#include <optional>

#include <QString>
#include <QStringList>

#include "QuorvelleCore/Foundation/PropertyListValue.h"

// GSettingsAccess's side of GIO, which is opened at the first preference read or written rather than linked: GIO and
// what it pulls in (gobject, gmodule, ffi, mount, selinux, blkid) cost every start of every program that links the
// preferences, most of which never touch them. Internal to PlatformGSettings and its tests.
namespace qv::platform::gsettings {

/// The GIO and GObject functions GSettingsAccess calls, resolved from one opened library.
struct Functions;
struct FunctionsDeleter {
    void operator()(const Functions* functions) const;
};
using OwnedFunctions = std::unique_ptr<const Functions, FunctionsDeleter>;

/// The library GSettingsAccess opens; GObject's functions come through it, as it depends on that library.
inline constexpr const char* systemSoname = "libgio-2.0.so.0";

/// Opens `soname` and resolves every function GSettingsAccess calls. When the library or any function is missing:
/// null, with one warning naming the loader's reason or the missing functions.
OwnedFunctions load(const char* soname);
/// libgio-2.0.so.0's functions, loaded at the first call in the process; null when it is missing.
const Functions* systemFunctions();

/// GSettingsAccess's operations on `functions`; null works as a system without GSettings does: nothing is writable,
/// read or written.
bool isWritable(const Functions* functions, const QString& schema, const QString& key);
PropertyListValue userValue(const Functions* functions, const QString& schema, const QString& key);
bool setUserValue(const Functions* functions, const QString& schema, const QString& key,
                  const PropertyListValue& value);
std::optional<QStringList> stringList(const Functions* functions, const QString& schema, const QString& key);
bool setStringList(const Functions* functions, const QString& schema, const QString& key, const QStringList& value);

}  // namespace qv::platform::gsettings
