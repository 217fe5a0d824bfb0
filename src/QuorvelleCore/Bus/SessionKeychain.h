#pragma once

#include <optional>

#include <QString>

#include "QuorvelleCore/Bus/SessionToken.h"

namespace qv {

/// Where the agent keeps the session key for the other processes: the file
/// `$XDG_RUNTIME_DIR/quorvelle/session.key` (folder 0700, file 0600, replaced by rename). A key file that
/// is a symbolic link, belongs to another user, is open to others or has the wrong length is refused, and
/// so is one in a folder that is a link, another user's, or open to others.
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

    /// What changes whenever the key file is replaced or rewritten: a stamp equal to an earlier one means
    /// the file still holds what was read then.
    struct Stamp {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 modifiedNs = 0;
        qint64 changedNs = 0;

        bool operator==(const Stamp&) const = default;
    };

    /// The key file's path, or nothing when `XDG_RUNTIME_DIR` is unset or not absolute.
    static std::optional<QString> keyFilePath();
    /// The key file's stamp, without reading it; nothing when there is no file (or no runtime folder).
    static std::optional<Stamp> stamp();

    /// Makes a new random key and stores it. Called once by the agent at launch. Nothing when refused.
    static std::optional<SessionToken> rotate();
    /// Reads the key file once.
    static Reading read();
};

}  // namespace qv
