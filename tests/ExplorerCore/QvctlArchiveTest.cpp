#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "ExplorerQvctl.h"
#include "QvTestPaths.h"

namespace {

using qv::explorer::test::Outcome;
using qv::explorer::test::qvctl;

TEST(QvctlArchiveTest, namesPathsAndDestinations)
{
    struct Case {
        QStringList args;
        const char* out;
    };
    const std::vector<Case> cases{
        {{u"copy-path"_qs, u"/tmp/it's"_qs, u"/a/"_qs}, "'/tmp/it'\\''s'\n'/a'"},
        {{u"archive-name"_qs, u"--existing"_qs, u"report.zip"_qs, u"--"_qs, u"/d/report.pdf"_qs}, "report (2).zip"},
        {{u"archive-name"_qs, u"--"_qs, u"/x"_qs, u"/y"_qs}, "Arquivo.zip"},
        {{u"transfer-candidates"_qs,
          uR"({"favorites":["/a","/x/y"],"recents":["/a/","/b"],"current":"/b","sources":["/x/y/f"]})"_qs},
         R"(["/a"])"},
        {{u"transfer-candidates"_qs,
          uR"({"favorites":["/a","/c"],"recents":[],"current":"/b","sources":[],"limit":1})"_qs},
         R"(["/a"])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const Outcome o = qvctl(c.args);
        EXPECT_EQ(o.exitCode, 0);
        EXPECT_EQ(o.out, QString::fromUtf8(c.out));
    }
    for (const QStringList& bad :
         {QStringList{u"archive-name"_qs, u"/x"_qs}, QStringList{u"transfer-candidates"_qs, u"[]"_qs},
          QStringList{u"transfer-candidates"_qs,
                      uR"({"favorites":[],"recents":[],"current":"/","sources":[],"limit":0})"_qs},
          QStringList{u"op"_qs, u"zip"_qs, u"/x"_qs}})
        EXPECT_EQ(qvctl(bad).exitCode, 2) << bad.join(u' ').toStdString();
}

TEST(QvctlArchiveTest, tallyAndZipOnTheDisk)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir().mkpath(dir.filePath(u"tree/sub"_qs)));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(u"out"_qs)));
    for (const auto& [name, size] : {std::pair{"tree/a", 10}, std::pair{"tree/sub/b", 25}}) {
        QFile f(dir.filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size, 'x'));
    }
    const Outcome tally = qvctl({u"tally"_qs, dir.filePath(u"tree"_qs)});
    EXPECT_EQ(tally.exitCode, 0);
    EXPECT_TRUE(tally.out.endsWith(uR"({"bytes":35,"files":2,"folders":1})"_qs)) << tally.out.toStdString();

    const Outcome zip = qvctl({u"op"_qs, u"zip"_qs, u"--into"_qs, dir.filePath(u"out"_qs), dir.filePath(u"tree"_qs)});
    EXPECT_EQ(zip.exitCode, 0) << zip.out.toStdString();
    const QJsonObject report = QJsonDocument::fromJson(zip.out.toUtf8()).object();
    EXPECT_EQ(report.value(u"outcomes"_qs)[0][u"destination"_qs].toString(), dir.filePath(u"out/tree.zip"_qs));
    EXPECT_TRUE(QFile::exists(dir.filePath(u"out/tree.zip"_qs)));
}

TEST(QvctlArchiveTest, scenarioCallsOverTheInMemoryFileSystem)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile scenario(dir.filePath(u"scenario.json"_qs));
    ASSERT_TRUE(scenario.open(QIODevice::WriteOnly));
    scenario.write(R"({"entries":[{"path":"/r/a","size":10},{"path":"/r/sub/b","size":5},
                                   {"path":"/out/r.zip","size":1},{"path":"/out","dir":true}],
                       "calls":[{"call":"tally","path":"/r"},
                                {"call":"archive","sources":["/r"],"destination":"/out"},
                                {"call":"archive","sources":["/r/a","/r/sub"],"destination":"/out","fail":"unknown"},
                                {"call":"exists","path":"/out/r (2).zip"}]})");
    scenario.close();
    const Outcome o = qvctl({u"scenario"_qs, scenario.fileName()});
    ASSERT_EQ(o.exitCode, 0) << o.out.toStdString();
    const QStringList lines = o.out.split(u'\n');
    ASSERT_EQ(lines.size(), 4) << o.out.toStdString();
    EXPECT_EQ(lines[0], uR"({"call":"tally","result":{"reports":[{"bytes":10,"files":1,"folders":1},)"
                        uR"({"bytes":15,"files":2,"folders":1}],"tally":{"bytes":15,"files":2,"folders":1}}})"_qs);
    EXPECT_EQ(lines[1], uR"({"call":"archive","result":{"outcomes":[{"destination":"/out/r (2).zip","error":null,)"
                        uR"("source":"/r"}],"progress":[{"completed":0,"name":"r (2).zip","total":0},)"
                        uR"({"completed":1,"name":"r (2).zip","total":1}]}})"_qs);
    EXPECT_TRUE(lines[2].contains(uR"("error":"unknown")"_qs)) << lines[2].toStdString();
    EXPECT_EQ(lines[3], uR"({"call":"exists","result":true})"_qs);
}

}  // namespace
