#pragma once

#include <optional>

#include <QString>

#include "QuorvelleCore/Foundation/L.h"

namespace qv::test {

/// Chooses the suite's language for a test and puts the earlier choice back when it ends, also after a failed
/// assertion.
class KeptLanguage final {
public:
    KeptLanguage() : m_before(qv::L::preferredLanguage()) {}
    ~KeptLanguage() { qv::L::setPreferredLanguage(m_before); }
    KeptLanguage(const KeptLanguage&) = delete;
    KeptLanguage& operator=(const KeptLanguage&) = delete;

    void choose(const char* language) { qv::L::setPreferredLanguage(QString::fromLatin1(language)); }

private:
    std::optional<QString> m_before;
};

}  // namespace qv::test
