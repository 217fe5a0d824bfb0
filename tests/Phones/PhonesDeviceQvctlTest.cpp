#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Common/Qvctl.h"

namespace {

// Writes `json` as a script in `dir` and gives its path.
QString deviceScript(const QTemporaryDir& dir, const QString& name, const QByteArray& json)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(json);
    return path;
}

TEST(PhonesDeviceQvctlTest, CatalogReplayPrintsItsQueries)
{
    QTemporaryDir dir;
    const QString script = deviceScript(dir, u"catálogo.json"_qs, R"({
      "storages": [{"id": 65537, "name": "Interno"}, {"id": 131073, "name": "Cartão", "capacity": "18446744073709551615"}],
      "now": 100,
      "steps": [
        {"load": [{"id": 1, "components": []},
                  {"id": 2, "components": ["DCIM", "Câmera\nnova", "IMG.JPG"], "size": "5000000000", "modified": 200,
                   "handle": 66}], "now": 150},
        {"query": "handle", "path": ["Interno", "DCIM", "Câmera\nnova", "IMG.JPG"]},
        {"query": "entry", "path": ["Interno", "DCIM"]},
        {"query": "listedByMTP", "path": ["Cartão", "x"]},
        {"relocate": {"from": ["Interno", "DCIM"], "to": ["Interno", "Fotos"]}},
        {"query": "allObjects"},
        {"forget": []},
        {"query": "rootListing"}
      ]})");
    const auto r = qv::test::qvctl({u"phones"_qs, u"catalog"_qs, u"replay"_qs, script});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = r.out.split(u'\n');
    ASSERT_EQ(lines.size(), 5) << r.out.toStdString();
    EXPECT_EQ(lines[0], uR"({"query":"handle","result":66})"_qs);
    EXPECT_EQ(
        lines[1],
        uR"({"query":"entry","result":{"id":-1,"folder":true,"size":null,"modified":null,"created":null,"handle":0}})"_qs);
    EXPECT_EQ(lines[2], uR"({"query":"listedByMTP","result":true})"_qs);
    EXPECT_TRUE(lines[3].contains(
        uR"({"path":["Interno","Fotos","Câmera\nnova","IMG.JPG"],"folder":false,"size":"5000000000","modified":200,"created":null})"_qs))
        << lines[3].toStdString();
    EXPECT_EQ(
        lines[4],
        uR"({"query":"rootListing","result":[{"path":["Interno"],"folder":true,"size":null,"modified":150,"created":null},{"path":["Cartão"],"folder":true,"size":null,"modified":150,"created":null}]})"_qs);
}

TEST(PhonesDeviceQvctlTest, FakeDriverReplaysCommandsAndRecords)
{
    QTemporaryDir dir;
    const QString script = deviceScript(dir, u"driver.json"_qs, R"({
      "storages": [{"id": 65537, "name": "Interno"}],
      "files": [{"path": ["DCIM", "a.jpg"], "text": "jpeg"}],
      "sizesOnly": true,
      "steps": [
        {"open": true},
        {"ptp": "0x100c", "params": [65537, 1], "data": {"objectInfo": {"name": "a.jpg", "storage": 65537,
                                                                        "size": "8589934592"}}},
        {"ptp": "0x100d", "data": {"zeros": 16}},
        {"ptp": "0x95c4", "params": [3]},
        {"ptp": "0x95c2", "params": [3, 0, 0, 16], "data": {"zeros": 16}},
        {"loseNext": "0x9803"},
        {"ptp": "0x9803", "params": [3, "0xdc04"]},
        {"ptp": 4},
        {"failOpen": "locked"},
        {"open": true}
      ]})");
    const auto r = qv::test::qvctl({u"phones"_qs, u"fake-driver"_qs, script});
    EXPECT_EQ(r.exitCode, 1) << "the second open failed\n" << r.err.toStdString();
    const QStringList lines = r.out.split(u'\n');
    ASSERT_EQ(lines.size(), 11) << r.out.toStdString();
    EXPECT_EQ(lines[0], uR"({"step":0,"open":"ok"})"_qs);
    EXPECT_EQ(lines[1], uR"({"step":1,"op":"0x100c","code":"0x2001","params":[65537,1,3],"dataLength":0,"data":""})"_qs)
        << "the name collided";
    EXPECT_TRUE(lines[2].contains(u"\"code\":\"0x2002\""_qs)) << "announced at 0xFFFFFFFF: " << lines[2].toStdString();
    EXPECT_EQ(lines[6],
              uR"({"step":6,"op":"0x9803","code":null,"params":[],"dataLength":8,"data":"1000000000000000"})"_qs);
    EXPECT_TRUE(lines[7].contains(u"\"code\":\"0x2005\""_qs)) << lines[7].toStdString();
    EXPECT_EQ(lines[9], uR"({"step":9,"open":"locked"})"_qs);
    const QJsonObject records = QJsonDocument::fromJson(lines[10].toUtf8()).object().value(u"records"_qs).toObject();
    EXPECT_EQ(records.value(u"opens"_qs).toInt(), 1);
    EXPECT_EQ(records.value(u"largestOutData"_qs).toInt(), 52 + 1 + 2 * 6 + 3) << "the ObjectInfo dataset of a.jpg";
    EXPECT_EQ(records.value(u"openEdits"_qs).toArray().size(), 1);
}

TEST(PhonesDeviceQvctlTest, MalformedScriptsAreWrongLines)
{
    QTemporaryDir dir;
    const struct {
        const char* what;
        QStringList args;
    } cases[] = {
        {"no script", {u"catalog"_qs, u"replay"_qs}},
        {"unknown form", {u"catalog"_qs, u"play"_qs, dir.filePath(u"x"_qs)}},
        {"missing file", {u"fake-driver"_qs, dir.filePath(u"nada\n.json"_qs)}},
        {"no JSON", {u"fake-driver"_qs, deviceScript(dir, u"a"_qs, "{")}},
        {"a handle past 32 bits",
         {u"catalog"_qs, u"replay"_qs,
          deviceScript(dir, u"b"_qs, R"({"steps": [{"remember": {"handle": 4294967296, "path": ["a", "b"]}}]})")}},
        {"a negative size",
         {u"catalog"_qs, u"replay"_qs,
          deviceScript(dir, u"c"_qs, R"({"steps": [{"record": {"path": ["a", "b"], "size": -1}}]})")}},
        {"an unknown step", {u"fake-driver"_qs, deviceScript(dir, u"d"_qs, R"({"steps": [{"dance": true}]})")}},
        {"six parameters",
         {u"fake-driver"_qs, deviceScript(dir, u"e"_qs, R"({"steps": [{"ptp": 4097, "params": [1,2,3,4,5,6]}]})")}},
        {"an operation past 16 bits",
         {u"fake-driver"_qs, deviceScript(dir, u"f"_qs, R"({"steps": [{"ptp": 65536}]})")}},
        {"too many zeros",
         {u"fake-driver"_qs,
          deviceScript(dir, u"g"_qs, R"({"steps": [{"ptp": 4109, "data": {"zeros": 4294967296}}]})")}},
    };
    for (const auto& c : cases) {
        const auto r = qv::test::qvctl(QStringList{u"phones"_qs} + c.args);
        EXPECT_EQ(r.exitCode, 2) << c.what << "\n" << r.out.toStdString();
        EXPECT_FALSE(r.err.isEmpty()) << c.what;
    }
    const auto help = qv::test::qvctl({u"phones"_qs, u"--help"_qs});
    EXPECT_TRUE(help.out.contains(u"qvctl phones fake-driver SCRIPT.json"_qs));
    EXPECT_TRUE(help.out.contains(u"Script of phones catalog replay"_qs));
}

}  // namespace
