#pragma once

namespace qv {

/// The user's two update choices, kept in the suite preferences.
struct UpdatePreferences {
    bool installAutomatically = true;
    bool notify = true;

    bool operator==(const UpdatePreferences&) const = default;
};

}  // namespace qv
