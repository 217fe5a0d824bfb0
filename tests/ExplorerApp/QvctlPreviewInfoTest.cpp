#include <sys/stat.h>
#include <utime.h>

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Common/Qvctl.h"
#include "ExplorerApp/ExplorerIcons.h"
#include "ExplorerCore/DiskFileSystem.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"

namespace {

/// A file with the given bytes, modified at 2026-03-05 14:07:00 in the local time zone.
QString fileAt(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.path() + u'/' + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    const QDateTime when(QDate(2026, 3, 5), QTime(14, 7));
    const utimbuf times{when.toSecsSinceEpoch(), when.toSecsSinceEpoch()};
    EXPECT_EQ(::utime(qv::FileNameCodec::encode(path).constData(), &times), 0);
    return path;
}

QString kindOf(const QString& path, const QString& language)
{
    const qv::explorer::DiskFileSystem fs;
    const auto entry = fs.entry(path, {});
    return entry ? qv::explorerapp::KindDescription::text(*entry, QLocale(language)) : QString();
}

TEST(QvctlPreviewInfo, PrintsTheNameLineAndOneLinePerRowInTheChosenLanguage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString note = fileAt(dir, QStringLiteral("note é\n.txt"), "hello");

    const auto english = qv::test::qvctl({"explorer", "preview-info", note, "--language", "en"});
    ASSERT_EQ(english.exitCode, 0) << english.err.toStdString();
    EXPECT_EQ(english.out,
              QStringList({QStringLiteral("note é.txt"), QStringLiteral("Kind: ") + kindOf(note, QStringLiteral("en")),
                           QStringLiteral("Where: ") + dir.path(), QStringLiteral("Modified: Mar 5, 2026 2:07 PM")})
                  .join(u'\n'));

    const auto portuguese = qv::test::qvctl({"explorer", "preview-info", note, "--language", "pt-BR"});
    ASSERT_EQ(portuguese.exitCode, 0);
    const QStringList lines = portuguese.out.split(u'\n');
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[1], QStringLiteral("Tipo: ") + kindOf(note, QStringLiteral("pt-BR")));
    EXPECT_EQ(lines[2], QStringLiteral("Local: ") + dir.path());
    EXPECT_EQ(lines[3], QStringLiteral("Modificado: 5 de mar. de 2026 14:07"));
}

TEST(QvctlPreviewInfo, APdfGetsItsPageCountAndAFolderNoMetadata)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pdf = dir.path() + QStringLiteral("/three.pdf");
    {
        QPdfWriter writer(pdf);
        QPainter painter(&writer);
        writer.newPage();
        writer.newPage();
    }
    const auto pages = qv::test::qvctl({"explorer", "preview-info", pdf, "--language", "en"});
    ASSERT_EQ(pages.exitCode, 0) << pages.err.toStdString();
    EXPECT_TRUE(pages.out.endsWith(QStringLiteral("\nPages: 3"))) << pages.out.toStdString();

    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("inner")));
    const auto folder =
        qv::test::qvctl({"explorer", "preview-info", dir.path() + QStringLiteral("/inner"), "--language", "en"});
    ASSERT_EQ(folder.exitCode, 0);
    const QStringList lines = folder.out.split(u'\n');
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[1], QStringLiteral("Kind: Folder"));
}

TEST(QvctlPreviewInfo, AMissingItemFailsAndAWrongLineIsRefused)
{
    const auto missing = qv::test::qvctl({"explorer", "preview-info", "/nonexistent/item"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.out, QStringLiteral("{\"error\":\"notFound\"}"));
    EXPECT_EQ(qv::test::qvctl({"explorer", "preview-info"}).exitCode, 2);
    EXPECT_EQ(qv::test::qvctl({"explorer", "preview-info", "/tmp", "--language"}).exitCode, 2);
}

}  // namespace
