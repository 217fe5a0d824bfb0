#include "Switcher/EntryFilter.h"

#include <QHash>

namespace qv::switcher {

using windowkit::RegisteredWindow;

QList<RegisteredWindow> EntryFilter::eligible(const QList<RegisteredWindow>& windows, const EntryFilterOptions& options)
{
    QList<RegisteredWindow> kept = RegisteredWindow::withoutAuxiliaryBands(windows);
    kept.removeIf([&options](const RegisteredWindow& w) {
        return !w.hasStandardWindowSubrole() || (w.isMinimized && !options.includesMinimized)
               || (w.isHiddenApp && !options.includesHiddenApps);
    });
    return kept;
}

QList<SwitcherEntry> EntryFilter::applications(const QList<RegisteredWindow>& windows,
                                               const EntryFilterOptions& options)
{
    QList<SwitcherEntry> entries;
    QHash<QString, qsizetype> position;
    for (const RegisteredWindow& w : eligible(windows, options)) {
        if (w.appBundleID.isEmpty())
            continue;
        qsizetype index = position.value(w.appBundleID, -1);
        if (index < 0) {
            index = entries.size();
            position.insert(w.appBundleID, index);
            entries.append({SwitcherEntry::Application{w.appBundleID, w.appName, 0}});
        }
        ++std::get<SwitcherEntry::Application>(entries[index].value).windowCount;
    }
    return entries;
}

}  // namespace qv::switcher
