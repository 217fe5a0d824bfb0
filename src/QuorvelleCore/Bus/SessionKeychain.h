#pragma once

#include <optional>

#include <QString>

#include "QuorvelleCore/Bus/SessionToken.h"

namespace qv {

/// Where the agent keeps the session key for the other processes: the file
/// `$XDG_RUNTIME_DIR/quorvelle/session.key` (folder 0700, file 0600, replaced by rename). A key file that
/// is a symbolic link, belongs to another user, is open to others or has the wrong length is refused.
/// Without `XDG_RUNTIME_DIR` there is no key: the channels stay mute rather than fall back to /tmp.
/// Failures are logged in the "security" category; the key itself never is.
class SessionKeychain final {
public:
    struct Reading {
        enum class Kind { token, missing, refused };

        Kind kind = Kind::missing;
        std::optional<SessionToken> value;

        static Reading withToken(SessionToken token) { return {Kind::token, std::move(token)}; }
        static Reading missing() { return {Kind::missing, std::nullopt}; }
        static Reading refused() { return {Kind::refused, std::nullopt}; }

        /// The token of a `token` reading, else nothing.
        std::optional<SessionToken> token() const { return value; }
        bool operator==(const Reading&) const = default;
    };

    /// The key file's path, or nothing when `XDG_RUNTIME_DIR` is unset or not absolute.
    static std::optional<QString> keyFilePath();

    /// Makes a new random key and stores it. Called once by the agent at launch. Nothing when refused.
    static std::optional<SessionToken> rotate();
    /// Reads the key file once.
    static Reading read();
};

}  // namespace qv
