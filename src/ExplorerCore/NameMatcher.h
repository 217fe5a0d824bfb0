#pragma once

#include <QString>
#include <QStringView>

#include "ExplorerCore/NameWalkRules.h"
#include "QuorvelleCore/Foundation/TextFolding.h"

namespace qv::explorer {

/// Whether a name holds the folded needle, as the suite's folding compares them. Plain ASCII names, nearly all of
/// them, fold by lower-casing, which is done in place as the name is compared, with no text made.
class NameMatcher {
public:
    explicit NameMatcher(QString needle) : m_needle(std::move(needle)) {}

    bool matches(QStringView name) const
    {
        const char16_t* units = name.utf16();
        const auto size = std::size_t(name.size());
        if (!namewalk::isAscii(units, size))
            return TextFolding::folded(name).contains(m_needle);
        return namewalk::asciiNameHolds(units, size, m_needle.utf16(), std::size_t(m_needle.size()));
    }

private:
    QString m_needle;
};

}  // namespace qv::explorer
