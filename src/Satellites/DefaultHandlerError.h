#pragma once

#include <QString>

namespace qv::satellites {

/// Why a default-handler change stopped, with no text of its own: the caller words it.
struct DefaultHandlerError {
    enum class Kind {
        /// Making the default: the application's name (its bundle folder), when it has no installed copy or no
        /// desktop entry. Restoring: the MIME type (or the descriptor's own fallback id) when no application
        /// can take the type back.
        notInstalled,
        /// The MIME type as listed, when the MIME database does not know it.
        unknownContentType,
        /// The application's name, when the change could not be written or recorded.
        refused,
    };

    Kind kind;
    QString payload;

    bool operator==(const DefaultHandlerError&) const = default;

    /// The kind's name, as the command line prints it.
    static QString kindName(Kind kind);
};

}  // namespace qv::satellites
