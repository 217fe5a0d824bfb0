#include "ExplorerCore/FilePath.h"

#include <sys/stat.h>

#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include <QList>

namespace qv::explorer {

QString FilePath::normalize(QStringView path)
{
    qsizetype end = path.size();
    while (end >= 2 && path[end - 1] == u'/')
        --end;
    return end == 0 ? QStringLiteral("/") : path.first(end).toString();
}

namespace {

// Whether `path` is already in standard form: no empty, "." or ".." segment and no trailing "/". Most paths are,
// and one pass over them spares splitting and joining them again.
bool isStandard(QStringView path)
{
    if (path.isEmpty())
        return false;
    if (path == u"/")
        return true;
    if (path.endsWith(u'/'))
        return false;
    qsizetype start = path.startsWith(u'/') ? 1 : 0;
    while (start <= path.size()) {
        qsizetype end = path.indexOf(u'/', start);
        if (end < 0)
            end = path.size();
        const QStringView segment = path.sliced(start, end - start);
        if (segment.isEmpty() || segment == u"." || segment == u"..")
            return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

QString FilePath::standardized(QStringView path)
{
    if (isStandard(path))
        return path.toString();
    const bool absolute = path.startsWith(u'/');
    QList<QStringView> kept;
    for (const QStringView segment : path.split(u'/')) {
        if (segment.isEmpty() || segment == u".")
            continue;
        if (segment == u"..") {
            if (!kept.isEmpty() && kept.last() != u"..")
                kept.removeLast();
            else if (!absolute)
                kept.append(segment);
            continue;
        }
        kept.append(segment);
    }
    QString out = absolute ? QStringLiteral("/") : QString();
    for (qsizetype i = 0; i < kept.size(); ++i) {
        if (i > 0)
            out += u'/';
        out += kept[i];
    }
    return normalize(out);
}

QString FilePath::child(QStringView folder, QStringView name)
{
    const QString base = normalize(folder);
    if (base == u"/")
        return QStringLiteral("/") + name;
    return base + u'/' + name;
}

std::optional<QString> FilePath::parent(QStringView path)
{
    const QString p = normalize(path);
    if (p == u"/")
        return std::nullopt;
    const qsizetype slash = p.lastIndexOf(u'/');
    if (slash < 0)
        return std::nullopt;
    if (slash == 0)
        return QStringLiteral("/");
    return p.left(slash);
}

bool FilePath::isWithin(QStringView path, QStringView ancestor)
{
    if (path == ancestor)
        return true;
    if (ancestor == u"/")
        return path.startsWith(u'/');
    return path.size() > ancestor.size() && path.startsWith(ancestor) && path[ancestor.size()] == u'/';
}

bool FilePath::isSame(QStringView a, QStringView b)
{
    return normalize(a) == normalize(b);
}

bool FilePath::isSameItemOnDisk(const QString& a, const QString& b)
{
    const QString na = normalize(a);
    const QString nb = normalize(b);
    if (parent(na).value_or(QString()) != parent(nb).value_or(QString()))
        return false;
    const auto lastName = [](const QString& p) { return p.mid(p.lastIndexOf(u'/') + 1); };
    if (lastName(na).compare(lastName(nb), Qt::CaseInsensitive) != 0)
        return false;
    struct stat sa {};
    struct stat sb {};
    if (::lstat(FileNameCodec::encode(na).constData(), &sa) != 0
        || ::lstat(FileNameCodec::encode(nb).constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace qv::explorer
