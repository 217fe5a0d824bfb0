#pragma once

#include <array>
#include <optional>
#include <string_view>

#include <QByteArray>

#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv::notes {

/// The encodings a document is read and written in. Stored by raw value in drafts and settings; the order of
/// the cases is what menus and the agent's pane list.
enum class TextEncoding { utf8, utf16LE, utf16BE, isoLatin1, windows1252 };

/// The mark written in front of the text when a document had one: EF BB BF, FF FE or FE FF; none for the
/// two single-byte encodings.
std::optional<QByteArray> byteOrderMark(TextEncoding encoding);

}  // namespace qv::notes

template <>
struct qv::EnumTraits<qv::notes::TextEncoding> {
    using E = qv::notes::TextEncoding;
    static constexpr std::array<EnumEntry<E, std::string_view>, 5> entries{{
        {E::utf8, "utf8"},
        {E::utf16LE, "utf16LE"},
        {E::utf16BE, "utf16BE"},
        {E::isoLatin1, "isoLatin1"},
        {E::windows1252, "windows1252"},
    }};
};
