#pragma once

#include <array>
#include <string_view>

#include <QString>

#include "NotesCore/TextEncoding.h"
#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv::notes {

/// The encodings the save panel offers. UTF-16 is always saved with its mark; ISO 8859-1 is not offered.
enum class SaveEncodingOption { utf8, utf8BOM, utf16LE, utf16BE, windows1252 };

TextEncoding encoding(SaveEncodingOption option);
bool hasBOM(SaveEncodingOption option);
/// "notes.saveEncoding." + raw value.
QString localizationKey(SaveEncodingOption option);

/// The option preselected for a document with this encoding and mark.
SaveEncodingOption matchingSaveEncoding(TextEncoding encoding, bool hasBOM);

}  // namespace qv::notes

template <>
struct qv::EnumTraits<qv::notes::SaveEncodingOption> {
    using E = qv::notes::SaveEncodingOption;
    static constexpr std::array<EnumEntry<E, std::string_view>, 5> entries{{
        {E::utf8, "utf8"},
        {E::utf8BOM, "utf8BOM"},
        {E::utf16LE, "utf16LE"},
        {E::utf16BE, "utf16BE"},
        {E::windows1252, "windows1252"},
    }};
};
