#pragma once

// The rules of a walk by name that do not need Qt: how a plain ASCII name holds a folded query, which names a
// folder's `.hidden` lists, and the names around a phone's folder. The scan engine and the disk gateway use them, and
// so does `qvctl-search`, which links the C and C++ libraries alone so that a search started as a process starts as
// fast as `find`.

#include <cstddef>
#include <string_view>
#include <type_traits>

namespace qv::explorer::namewalk {

/// Two components that precede a phone domain's folder, and the prefix of its name.
inline constexpr char phonesParentComponent[] = "quorvelle";
inline constexpr char phonesComponent[] = "phones";
inline constexpr char phoneDomainPrefix[] = "Quorvelle-";

/// The file in a folder that lists names to hide, one a line, and how much of it is read.
inline constexpr char hiddenListFile[] = ".hidden";
inline constexpr std::size_t hiddenListLimit = std::size_t(1) << 20;

template <class Unit>
constexpr Unit asciiLower(Unit u)
{
    return u >= Unit('A') && u <= Unit('Z') ? Unit(u + (Unit('a') - Unit('A'))) : u;
}

/// Whether every unit of a name is ASCII: such a name folds by lower-casing alone.
template <class Unit>
constexpr bool isAscii(const Unit* units, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i)
        if (static_cast<std::make_unsigned_t<Unit>>(units[i]) >= 0x80)
            return false;
    return true;
}

/// Whether a plain ASCII name holds the folded needle: the name is lower-cased in place as it is compared. A needle
/// that is not ASCII is held by no ASCII name (the folded name holds ASCII alone).
template <class NameUnit, class NeedleUnit>
constexpr bool asciiNameHolds(const NameUnit* name, std::size_t size, const NeedleUnit* needle, std::size_t length)
{
    if (!isAscii(needle, length))
        return false;
    for (std::size_t at = 0; at + length <= size; ++at) {
        std::size_t i = 0;
        while (i < length && std::size_t(asciiLower(name[at + i])) == std::size_t(needle[i]))
            ++i;
        if (i == length)
            return true;
    }
    return false;
}

/// Calls `add` with each name a `.hidden` file's bytes list: one a line, a carriage return before the line feed
/// dropped, empty lines left out.
template <class Add>
void eachHiddenName(std::string_view bytes, Add&& add)
{
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (!line.empty())
            add(line);
    }
}

/// Whether a folder named `name` inside the folder `parent` (a path in standard form) is a phone domain's folder:
/// its name longer than the prefix and starting with it, inside ".../quorvelle/phones".
inline bool isPhoneDomainChild(std::string_view parent, std::string_view name)
{
    const std::string_view prefix(phoneDomainPrefix);
    const std::string_view phones(phonesComponent);
    const std::string_view quorvelle(phonesParentComponent);
    if (name.size() <= prefix.size() || !name.starts_with(prefix) || !parent.ends_with(phones))
        return false;
    parent.remove_suffix(phones.size());
    if (!parent.ends_with('/'))
        return false;
    parent.remove_suffix(1);
    if (!parent.ends_with(quorvelle))
        return false;
    parent.remove_suffix(quorvelle.size());
    return parent.ends_with('/');
}

}  // namespace qv::explorer::namewalk
