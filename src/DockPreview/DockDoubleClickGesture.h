#pragma once

#include <optional>

#include <QString>

namespace qv::dockpreview {

/// A double click on the Dock icon of the application that was in front at the first press minimises that
/// application's windows. Fed every left press on the Dock; decides on the second press, never on a release.
class DockDoubleClickGesture final {
public:
    /// `iconBundleID`: the clicked application icon's identity, none off an application icon. `clickCount`: the
    /// press's count. `frontmostBundleID`: the application in front at the press's own time stamp (read only for
    /// a first click). Answers the application whose windows to minimise, or none. Identities compare exactly.
    std::optional<QString> registerPress(const std::optional<QString>& iconBundleID, int clickCount,
                                         const std::optional<QString>& frontmostBundleID);

    bool isArmed() const { return m_armed.has_value(); }

    friend bool operator==(const DockDoubleClickGesture&, const DockDoubleClickGesture&) = default;

private:
    std::optional<QString> m_armed;
};

}  // namespace qv::dockpreview
