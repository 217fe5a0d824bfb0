#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Common/Qvctl.h"
#include "ExplorerApp/OperationReportRow.h"
#include "ExplorerCore/NativePath.h"
#include "ExplorerCore/OperationError.h"
#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::explorerapp {

TEST(QvctlExplorerPropertiesTest, PermissionText)
{
    const std::pair<const char*, const char*> cases[] = {
        {"755", "rwxr-xr-x (755)"}, {"4755", "rwxr-xr-x (755)"}, {"044", "---r--r-- (44)"}, {"0", "--------- (0)"}};
    for (const auto& [mode, text] : cases) {
        const auto r = qv::test::qvctl({u"explorer"_qs, u"permission-text"_qs, QString::fromLatin1(mode)});
        EXPECT_EQ(r.exitCode, 0) << mode;
        EXPECT_EQ(r.out, QString::fromLatin1(text));
    }
    for (const char* wrong : {"9", "x", "-1", "200000"})
        EXPECT_EQ(qv::test::qvctl({u"explorer"_qs, u"permission-text"_qs, QString::fromLatin1(wrong)}).exitCode, 2)
            << wrong;
    EXPECT_EQ(qv::test::qvctl({u"explorer"_qs, u"set-flag"_qs, u"/tmp"_qs, u"pink"_qs, u"on"_qs}).exitCode, 2);
}

TEST(QvctlExplorerPropertiesTest, PropertiesOfAFolderAndOfAVanishedItem)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(u"d\u00e9j\u00e0 vu"_qs);
    ASSERT_TRUE(QDir().mkpath(folder + u"/inner"_qs));
    QFile file(folder + u"/inner/a"_qs);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(2000, 'x'));
    file.close();
    const auto r = qv::test::qvctl({u"explorer"_qs, u"properties"_qs, folder});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject json = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_EQ(json[u"name"_qs].toString(), u"d\u00e9j\u00e0 vu"_qs);
    EXPECT_EQ(json[u"location"_qs].toString(), dir.path());
    EXPECT_FALSE(json[u"isMeasuring"_qs].toBool());
    EXPECT_EQ(json[u"containsText"_qs].toString(),
              L::string(u"explorer.properties.containsValue"_qs)
                  .arg(L::count(u"explorer.properties.containsFiles"_qs, 1, L::locale()),
                       L::count(u"explorer.properties.containsFolders"_qs, 1, L::locale())));
    EXPECT_TRUE(json[u"canCustomize"_qs].toBool());
    EXPECT_TRUE(json[u"flagsLoaded"_qs].toBool());
    EXPECT_EQ(json[u"permissions"_qs].toString().size(), QStringLiteral("rwx------ (700)").size());
    EXPECT_TRUE(json[u"failure"_qs].isNull());

    const auto gone = qv::test::qvctl({u"explorer"_qs, u"properties"_qs, dir.filePath(u"gone"_qs)});
    ASSERT_EQ(gone.exitCode, 0);
    const QJsonObject failed = QJsonDocument::fromJson(gone.out.toUtf8()).object();
    EXPECT_EQ(failed[u"failure"_qs].toString(), u"explorer.opError.sourceDisappeared"_qs);
    EXPECT_EQ(failed[u"name"_qs].toString(), u"gone"_qs);
    EXPECT_EQ(failed[u"location"_qs].toString(), dir.path());
}

TEST(QvctlExplorerPropertiesTest, SetFlagHidesAndUnhides)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString item = dir.filePath(u"n\u00f8te"_qs);
    QFile file(item);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(qv::test::qvctl({u"explorer"_qs, u"set-flag"_qs, item, u"hidden"_qs, u"on"_qs}).out, u"ok"_qs);
    QFile hidden(dir.filePath(u".hidden"_qs));
    ASSERT_TRUE(hidden.open(QIODevice::ReadOnly));
    EXPECT_EQ(hidden.readAll(), QByteArray("n\xc3\xb8te\n"));
    hidden.close();
    EXPECT_EQ(qv::test::qvctl({u"explorer"_qs, u"set-flag"_qs, item, u"hidden"_qs, u"off"_qs}).out, u"ok"_qs);
    QFile dotFile(dir.filePath(u".dot"_qs));
    ASSERT_TRUE(dotFile.open(QIODevice::WriteOnly));
    dotFile.close();
    const auto dot = qv::test::qvctl({u"explorer"_qs, u"set-flag"_qs, dotFile.fileName(), u"hidden"_qs, u"off"_qs});
    EXPECT_EQ(dot.exitCode, 1);
    EXPECT_EQ(dot.out, messageKey(explorer::mapped(explorer::posixError(EINVAL))));
}

}  // namespace qv::explorerapp
