#pragma once

#include <QList>

#include "Switcher/EntryFilterOptions.h"
#include "Switcher/SwitcherEntry.h"
#include "WindowKit/RegisteredWindow.h"

namespace qv::switcher {

/// Which of the registry's windows a switcher session lists, and the applications mode's entries.
struct EntryFilter {
    /// The windows that qualify, in input order: auxiliary bands removed (quadratic in the list), then only
    /// standard windows, minimised ones only with `includesMinimized`, those of hidden applications only with
    /// `includesHiddenApps`. Nothing else counts: Space, full screen, title and resizability do not.
    static QList<windowkit::RegisteredWindow> eligible(const QList<windowkit::RegisteredWindow>& windows,
                                                       const EntryFilterOptions& options);

    /// One application entry per bundle identifier among the eligible windows, at the place of its most recent
    /// window and named after it, counting its eligible windows. Windows without a bundle identifier are left out.
    static QList<SwitcherEntry> applications(const QList<windowkit::RegisteredWindow>& windows,
                                             const EntryFilterOptions& options);
};

}  // namespace qv::switcher
