#include "QuorvelleCore/Documents/RecentFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

namespace qv {

namespace {

QString comparable(const QString& path)
{
    return path.normalized(QString::NormalizationForm_C);
}

QStringList trimmed(const QStringList& paths)
{
    QStringList out;
    QStringList seen;
    for (const QString& path : paths) {
        if (path.isEmpty() || seen.contains(comparable(path)))
            continue;
        out.append(path);
        seen.append(comparable(path));
        if (out.size() == RecentFiles::limit)
            break;
    }
    return out;
}

QString fileName(const QString& path)
{
    return path.section(u'/', -1, -1, QString::SectionSkipEmpty);
}

}  // namespace

RecentFiles::RecentFiles(const QStringList& paths) : m_paths(trimmed(paths)) {}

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
