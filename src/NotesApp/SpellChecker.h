#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QString>
#include <QStringView>

#include "NotesCore/TextRange.h"

namespace qv::notesapp {

/// A dictionary of the spelling service (enchant). Without the requested dictionary, or without the
/// service, it knows no word as wrong and `isAvailable` is false.
class SpellChecker final {
public:
    /// The dictionary for a language tag such as "en_US"; none picks the first of the user's languages
    /// that has one, then "en_US".
    explicit SpellChecker(const std::optional<QString>& language = std::nullopt);
    ~SpellChecker();
    SpellChecker(const SpellChecker&) = delete;
    SpellChecker& operator=(const SpellChecker&) = delete;

    bool isAvailable() const;
    QString language() const { return m_language; }
    bool isCorrect(QStringView word) const;
    /// The misspelled words of a text, as UTF-16 ranges. Words are runs of letters and digits joined by
    /// apostrophes; words holding digits are not checked.
    QList<notes::TextRange> misspellings(QStringView text) const;

    /// One shared checker for the process, made on first use.
    static SpellChecker& shared();

private:
    struct Handle;
    std::unique_ptr<Handle> m_handle;
    QString m_language;
};

}  // namespace qv::notesapp
