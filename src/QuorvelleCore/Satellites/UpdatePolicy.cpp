#include "QuorvelleCore/Satellites/UpdatePolicy.h"

namespace qv {
namespace {

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

/// Compares two runs of decimal digits by value, without converting (runs may be arbitrarily long).
int compareDigits(QStringView a, QStringView b)
{
    while (a.size() > 1 && a.front() == QLatin1Char('0'))
        a = a.mid(1);
    while (b.size() > 1 && b.front() == QLatin1Char('0'))
        b = b.mid(1);
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    return 0;
}

int numericCompare(QStringView a, QStringView b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            qsizetype endA = i;
            while (endA < a.size() && isDigit(a[endA]))
                ++endA;
            qsizetype endB = j;
            while (endB < b.size() && isDigit(b[endB]))
                ++endB;
            if (const int c = compareDigits(a.sliced(i, endA - i), b.sliced(j, endB - j)))
                return c;
            i = endA;
            j = endB;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j] ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

}  // namespace

UpdateFoundDecision UpdatePolicy::onUpdateFound(const QString& version, const UpdatePreferences& preferences,
                                                bool installRequested, bool userInitiated,
                                                const std::optional<QString>& alreadyNotifiedVersion)
{
    UpdateFoundDecision decision;
    decision.install = installRequested || preferences.installAutomatically;
    if (decision.install || !preferences.notify || userInitiated)
        decision.notifyAvailable = false;
    else
        decision.notifyAvailable = !alreadyNotifiedVersion || *alreadyNotifiedVersion != version;
    return decision;
}

UpdateInstallTiming UpdatePolicy::installTiming(const QList<UpdateInstallBlocker>& blockers, bool hasOpenWindow,
                                                bool userRequested)
{
    if (!blockers.isEmpty() || (hasOpenWindow && !userRequested))
        return UpdateInstallTiming::whenIdle;
    return UpdateInstallTiming::now;
}

bool UpdatePolicy::shouldNotifyInstalled(const std::optional<QString>& previousVersion, const QString& currentVersion,
                                         const std::optional<QString>& installedByUpdater,
                                         const UpdatePreferences& preferences)
{
    if (!preferences.notify || !previousVersion || !installedByUpdater)
        return false;
    if (*installedByUpdater != currentVersion)
        return false;
    return isVersion(currentVersion, *previousVersion);
}

bool UpdatePolicy::isVersion(const QString& version, const QString& other)
{
    return numericCompare(version, other) > 0;
}

}  // namespace qv
