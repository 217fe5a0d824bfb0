#pragma once

#include <optional>

#include <QString>
#include <QStringList>

namespace qv {

struct ApplicationBundle;
struct SatelliteDescriptor;

/// The desktop entry "<bundleID>.desktop" that makes an installed document application known to the
/// desktop (menus, default applications, favourites).
struct SatelliteDesktopEntry {
    static QString fileName(const SatelliteDescriptor& descriptor);
    /// The entry's text for the bundle, or none when the bundle names no acceptable executable.
    static std::optional<QString> contents(const SatelliteDescriptor& descriptor, const ApplicationBundle& bundle);
    /// Writes the entry atomically into `applicationsFolder` (created when missing).
    static bool write(const SatelliteDescriptor& descriptor, const ApplicationBundle& bundle,
                      const QString& applicationsFolder);
    /// True when no entry is left.
    static bool remove(const SatelliteDescriptor& descriptor, const QString& applicationsFolder);

    /// One argument of an Exec line, quoted and escaped as the Desktop Entry specification asks.
    static QString execArgument(const QString& argument);
    /// A value of the string type: backslash, newline, tab, carriage return and a leading space escaped.
    static QString escapeValue(const QString& value);
};

}  // namespace qv
