#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Common/Qvctl.h"

namespace {

QString backendScript(const QTemporaryDir& dir, const QString& name, const QByteArray& json)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(json);
    return path;
}

TEST(PhonesBackendQvctlTest, OpensListsAndRecords)
{
    QTemporaryDir dir;
    const QString script = backendScript(dir, u"phone.json"_qs, R"({
      "kind": "android", "defaultStorageName": "Memória",
      "storages": [{"id": 65537, "description": "Interno"}, {"id": 131073}],
      "space": [{"storage": 65537, "capacity": 1000, "free": 400}],
      "folders": [["DCIM"]], "files": [{"path": ["DCIM", "a\nb.jpg"], "size": 300}],
      "steps": [
        {"list": []},
        {"open": true},
        {"capabilities": true},
        {"list": []},
        {"list": ["Interno", "DCIM"]},
        {"list": ["Memória 2"]},
        {"list": ["Interno", "Nada"]},
        {"listAll": true}
      ]})");
    const auto r = qv::test::qvctl({u"phones"_qs, u"backend"_qs, script});
    EXPECT_EQ(r.exitCode, 1) << "one listing failed\n" << r.err.toStdString();
    const QStringList lines = r.out.split(u'\n');
    ASSERT_EQ(lines.size(), 10) << r.out.toStdString();
    EXPECT_EQ(lines[0], uR"({"step":0,"op":"list","result":[]})"_qs);
    EXPECT_EQ(
        lines[1],
        uR"({"space":[{"id":65537,"name":"Interno","capacity":"1000","free":"400"},{"id":131073,"name":"Memória 2","capacity":null,"free":null}]})"_qs);
    EXPECT_EQ(lines[2], uR"({"step":1,"op":"open","result":"ok"})"_qs);
    EXPECT_EQ(lines[3], uR"({"step":2,"op":"capabilities","result":127})"_qs);
    EXPECT_EQ(
        lines[4],
        uR"({"step":3,"op":"list","result":[{"path":["Interno"],"folder":true,"size":null,"modified":null,"created":null},{"path":["Memória 2"],"folder":true,"size":null,"modified":null,"created":null}]})"_qs);
    EXPECT_EQ(
        lines[5],
        uR"({"step":4,"op":"list","result":[{"path":["Interno","DCIM","a\nb.jpg"],"folder":false,"size":"300","modified":null,"created":null}]})"_qs);
    EXPECT_EQ(lines[6], uR"({"step":5,"op":"list","result":[]})"_qs);
    EXPECT_EQ(lines[7], uR"({"step":6,"op":"list","error":"notFound"})"_qs);
    EXPECT_TRUE(lines[8].startsWith(uR"({"step":7,"op":"listAll","result":[{"path":["Interno"])"_qs))
        << lines[8].toStdString();
    EXPECT_TRUE(lines[9].startsWith(uR"({"records":{"sentOperations":["0x1001","0x1004","0x1005","0x1005")"_qs))
        << lines[9].toStdString();
}

TEST(PhonesBackendQvctlTest, TracePrintsEveryCommandBeforeItGoes)
{
    QTemporaryDir dir;
    const QString script = backendScript(dir, u"trace.json"_qs, R"({
      "kind": "android", "defaultStorageName": "Memória", "operations": [4097, 4100, 4103, 4104],
      "storages": [{"id": 65537}],
      "steps": [{"open": true}, {"list": ["Memória", "X"]}]})");
    const auto r = qv::test::qvctl({u"phones"_qs, u"backend"_qs, script, u"--trace"_qs});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    const QStringList lines = r.out.split(u'\n');
    ASSERT_EQ(lines.size(), 7) << r.out.toStdString();
    EXPECT_EQ(lines[0], uR"({"ptp":"0x1001","params":[],"out":null})"_qs);
    EXPECT_EQ(lines[1], uR"({"ptp":"0x1004","params":[],"out":null})"_qs);
    EXPECT_TRUE(lines[2].startsWith(uR"({"space":)"_qs));
    EXPECT_EQ(lines[3], uR"({"step":0,"op":"open","result":"ok"})"_qs);
    EXPECT_EQ(lines[4], uR"({"ptp":"0x1007","params":[65537,0,4294967295],"out":null})"_qs);
    EXPECT_EQ(lines[5], uR"({"step":1,"op":"list","error":"notFound"})"_qs);
    EXPECT_TRUE(lines[6].startsWith(uR"({"records":)"_qs));
}

TEST(PhonesBackendQvctlTest, ReadsWritesAndChangesThePhone)
{
    QTemporaryDir dir;
    QByteArray json = R"({
      "kind": "android", "defaultStorageName": "Memória",
      "storages": [{"id": 65537, "description": "Interno"}, {"id": 131073, "description": "Cartão"}],
      "folders": [["DCIM"]], "files": [{"path": ["DCIM", "a.jpg"], "size": 300}],
      "steps": [
        {"open": true},
        {"setThumbnail": {"path": ["DCIM", "a.jpg"], "hex": "ffd8"}},
        {"download": ["Interno", "DCIM", "a.jpg"], "to": "@DIR@/a.jpg"},
        {"thumbnail": ["Interno", "DCIM", "a.jpg"]},
        {"upload": ["Cartão"], "name": "b.txt", "text": "hello"},
        {"download": ["Cartão", "b.txt"], "to": "@DIR@/b.txt"},
        {"createFolder": "Novas", "in": ["Interno", "DCIM"]},
        {"rename": ["Interno", "DCIM", "a.jpg"], "to": "c.jpg"},
        {"move": ["Interno", "DCIM", "c.jpg"], "into": ["Interno", "DCIM", "Novas"]},
        {"delete": ["Cartão", "b.txt"]},
        {"list": ["Cartão"]},
        {"delete": ["Cartão", "b.txt"]}
      ]})";
    json.replace("@DIR@", dir.path().toUtf8());
    const auto r = qv::test::qvctl({u"phones"_qs, u"backend"_qs, backendScript(dir, u"rw.json"_qs, json)});
    EXPECT_EQ(r.exitCode, 1) << "the second deletion failed\n" << r.err.toStdString();
    const QStringList lines = r.out.split(u'\n');
    ASSERT_EQ(lines.size(), 14) << r.out.toStdString();
    EXPECT_EQ(lines[1], uR"({"step":0,"op":"open","result":"ok"})"_qs);
    EXPECT_EQ(
        lines[3],
        uR"({"step":2,"op":"download","result":{"size":"300","sha256":"43f9b5d59eb108817176c6f65c2c6203a22f2ae8bc28b7a1dde45947678c5042"}})"_qs);
    EXPECT_EQ(lines[4], uR"({"step":3,"op":"thumbnail","result":"ffd8"})"_qs);
    EXPECT_EQ(
        lines[5],
        uR"({"step":4,"op":"upload","result":{"path":["Cartão","b.txt"],"folder":false,"size":"5","modified":null,"created":null}})"_qs);
    EXPECT_EQ(
        lines[6],
        uR"({"step":5,"op":"download","result":{"size":"5","sha256":"2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824"}})"_qs);
    EXPECT_EQ(
        lines[7],
        uR"({"step":6,"op":"createFolder","result":{"path":["Interno","DCIM","Novas"],"folder":true,"size":null,"modified":null,"created":null}})"_qs);
    EXPECT_EQ(
        lines[8],
        uR"({"step":7,"op":"rename","result":{"path":["Interno","DCIM","c.jpg"],"folder":false,"size":"300","modified":null,"created":null}})"_qs);
    EXPECT_EQ(
        lines[9],
        uR"({"step":8,"op":"move","result":{"path":["Interno","DCIM","Novas","c.jpg"],"folder":false,"size":"300","modified":null,"created":null}})"_qs);
    EXPECT_EQ(lines[10], uR"({"step":9,"op":"delete","result":"ok"})"_qs);
    EXPECT_EQ(lines[11], uR"({"step":10,"op":"list","result":[]})"_qs);
    EXPECT_EQ(lines[12], uR"({"step":11,"op":"delete","error":"notFound"})"_qs);
}

TEST(PhonesBackendQvctlTest, AScriptItCannotTakeIsAWrongLine)
{
    QTemporaryDir dir;
    const auto noKind = qv::test::qvctl(
        {u"phones"_qs, u"backend"_qs, backendScript(dir, u"a.json"_qs, R"({"kind": "phone", "steps": []})")});
    EXPECT_EQ(noKind.exitCode, 2);
    const auto badStep = qv::test::qvctl({u"phones"_qs, u"backend"_qs,
                                          backendScript(dir, u"b.json"_qs, R"({"kind": "iPhone", "steps": [{"x": 1}]})")});
    EXPECT_EQ(badStep.exitCode, 2);
    const auto noScript = qv::test::qvctl({u"phones"_qs, u"backend"_qs});
    EXPECT_EQ(noScript.exitCode, 2);
}

}  // namespace
