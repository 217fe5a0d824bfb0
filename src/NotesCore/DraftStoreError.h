#pragma once

#include <variant>

#include <QString>

#include "QuorvelleCore/Foundation/Expected.h"

namespace qv::notes {

/// A draft text over the size limit (`limit` UTF-16 units); the only failure of the store's own.
struct DraftStoreError {
    qsizetype limit = 0;

    /// "notes.error.draft.tooLarge" with the limit in MiB.
    QString localizedDescription() const;
    bool operator==(const DraftStoreError&) const = default;
};

/// What the draft store records: its own refusal, or a failure of the storage.
using DraftError = std::variant<DraftStoreError, SuiteError>;

QString localizedDescription(const DraftError& error);

}  // namespace qv::notes
