#include "QuorvelleCore/Documents/RecentFiles.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace qv {

namespace {

QString fileName(const QString& path)
{
    return path.section(u'/', -1, -1, QString::SectionSkipEmpty);
}

}  // namespace

RecentFiles::RecentFiles(const QStringList& paths, int maximumCount, Comparison comparison)
    : m_maximumCount(std::max(maximumCount, 0)), m_comparison(comparison)
{
    m_paths = trimmed(paths);
}

QString RecentFiles::comparable(const QString& path) const
{
    return m_comparison == Comparison::exact ? path : path.normalized(QString::NormalizationForm_C);
}

QStringList RecentFiles::trimmed(const QStringList& paths) const
{
    QStringList out;
    QSet<QString> seen;
    for (const QString& path : paths) {
        if (out.size() >= m_maximumCount)
            break;
        if (path.isEmpty() || seen.contains(comparable(path)))
            continue;
        out.append(path);
        seen.insert(comparable(path));
    }
    return out;
}

void RecentFiles::setMaximumCount(int count)
{
    m_maximumCount = std::max(count, 0);
    if (m_paths.size() > m_maximumCount)
        m_paths.resize(m_maximumCount);
}

QString RecentFiles::standardized(const QString& path)
{
    return QDir::cleanPath(path);
}

QList<QUrl> RecentFiles::urls() const
{
    QList<QUrl> out;
    for (const QString& path : m_paths)
        out.append(QUrl::fromLocalFile(path));
    return out;
}

QStringList RecentFiles::menuTitles() const
{
    QHash<QString, int> counts;
    for (const QString& path : m_paths)
        ++counts[fileName(path).toLower()];
    QStringList titles;
    for (const QString& path : m_paths) {
        const QString name = fileName(path);
        if (counts.value(name.toLower()) < 2) {
            titles.append(name);
            continue;
        }
        const QString folder = fileName(QFileInfo(path).path());
        titles.append(folder.isEmpty() ? name : name + QStringLiteral(" \u2014 ") + folder);
    }
    return titles;
}

void RecentFiles::record(const QString& path)
{
    const QString p = standardized(path);
    remove(p);
    m_paths.prepend(p);
    m_paths = trimmed(m_paths);
}

void RecentFiles::remove(const QString& path)
{
    const QString key = comparable(standardized(path));
    m_paths.removeIf([&](const QString& entry) { return comparable(entry) == key; });
}

QJsonObject RecentFiles::toJson() const
{
    return QJsonObject{{QStringLiteral("paths"), json::encode(m_paths)}};
}

json::Decoded<RecentFiles> RecentFiles::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return Unexpected(json::typeMismatch("lista de recentes", value));
    const auto paths = json::decode<std::optional<QStringList>>(value.toObject().value(QLatin1String("paths")));
    if (!paths)
        return Unexpected(paths.error());
    return RecentFiles(paths->value_or(QStringList()));
}

}  // namespace qv
