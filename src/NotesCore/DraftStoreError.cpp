#include "NotesCore/DraftStoreError.h"

#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Foundation/Overloaded.h"

namespace qv::notes {

QString DraftStoreError::localizedDescription() const
{
    const QString format = L::string(QStringLiteral("notes.error.draft.tooLarge"));
    // A table without the key answers with the key itself, which has no placeholder to fill.
    return format.contains(u"%1") ? format.arg(limit / 1048576) : format;
}

QString localizedDescription(const DraftError& error)
{
    return std::visit(overloaded{
                          [](const DraftStoreError& e) { return e.localizedDescription(); },
                          [](const SuiteError& e) { return e.message; },
                      },
                      error);
}

}  // namespace qv::notes
