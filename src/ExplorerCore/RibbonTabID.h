#pragma once

#include <array>
#include <string_view>

#include <QHashFunctions>
#include <QString>

#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv::explorer {

/// The explorer ribbon's tabs, in their order; the raw value is the case name.
enum class RibbonTabID { file, home, share, view, drive };

/// The explorer ribbon's groups; the raw value is the case name.
enum class RibbonGroupID {
    clipboard,
    organize,
    new_,
    open,
    select,
    send,
    panes,
    layout,
    currentView,
    showHide,
    options,
    driveMedia
};

inline size_t qHash(RibbonTabID value, size_t seed = 0)
{
    return ::qHash(int(value), seed);
}

inline size_t qHash(RibbonGroupID value, size_t seed = 0)
{
    return ::qHash(int(value), seed);
}

/// "explorer.ribbon.tab." + the raw value.
QString titleKey(RibbonTabID tab);

}  // namespace qv::explorer

template <>
struct qv::EnumTraits<qv::explorer::RibbonTabID> {
    using T = qv::explorer::RibbonTabID;
    static constexpr std::array<EnumEntry<T, std::string_view>, 5> entries{{
        {T::file, "file"},
        {T::home, "home"},
        {T::share, "share"},
        {T::view, "view"},
        {T::drive, "drive"},
    }};
};

template <>
struct qv::EnumTraits<qv::explorer::RibbonGroupID> {
    using T = qv::explorer::RibbonGroupID;
    static constexpr std::array<EnumEntry<T, std::string_view>, 12> entries{{
        {T::clipboard, "clipboard"},
        {T::organize, "organize"},
        {T::new_, "new"},
        {T::open, "open"},
        {T::select, "select"},
        {T::send, "send"},
        {T::panes, "panes"},
        {T::layout, "layout"},
        {T::currentView, "currentView"},
        {T::showHide, "showHide"},
        {T::options, "options"},
        {T::driveMedia, "driveMedia"},
    }};
};
