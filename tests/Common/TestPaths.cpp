#include "Common/TestPaths.h"

#include <cstdio>
#include <cstdlib>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qv::test {

namespace {

constexpr QStringView kSourceDirRecord = u"QvSourceDir.txt";

[[noreturn]] void failTestPaths(const char* what)
{
    // Without its folders no test can run meaningfully: say why instead of starting programs that do not exist.
    std::fprintf(stderr, "test paths: %s\n", what);
    std::abort();
}

QString foundBuildRoot()
{
    QDir folder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(u'/', 0, -2);
    while (!folder.exists(kSourceDirRecord.toString())) {
        if (folder.isRoot())
            failTestPaths("no build folder above the test program");
        folder.setPath(folder.filePath(QStringLiteral("..")));
        folder.makeAbsolute();
        folder.setPath(QDir::cleanPath(folder.path()));
    }
    return folder.path();
}

QString joined(const QString& root, QStringView relative)
{
    return relative.isEmpty() ? root : root + u'/' + relative;
}

}  // namespace

QString buildPath(QStringView relative)
{
    static const QString root = foundBuildRoot();
    return joined(root, relative);
}

QString sourcePath(QStringView relative)
{
    static const QString root = [] {
        QFile record(buildPath(kSourceDirRecord));
        if (!record.open(QIODevice::ReadOnly))
            failTestPaths("the build folder's source record cannot be read");
        const QString path = QFile::decodeName(record.readAll().trimmed());
        if (path.isEmpty())
            failTestPaths("the build folder's source record is empty");
        return path;
    }();
    return joined(root, relative);
}

}  // namespace qv::test
