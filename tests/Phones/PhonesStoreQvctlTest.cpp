#include <fcntl.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include "Common/PrivateFolders.h"
#include "Common/Qvctl.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"

namespace {

QString storeScript(const qv::test::PrivateFolders& folders, const char* name, const QByteArray& json)
{
    const QString path = folders.root() + u'/' + QString::fromUtf8(name);
    const int fd = ::open(qv::FileNameCodec::encode(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::write(fd, json.constData(), size_t(json.size())), json.size());
    ::close(fd);
    return path;
}

struct StoreQvctlCase {
    QStringList args;
    int exitCode;
    QString out;
};

void checkStoreQvctl(const StoreQvctlCase& c)
{
    const auto r = qv::test::qvctl(QStringList{u"phones"_qs} + c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(u' ').toStdString() << "\n" << r.err.toStdString();
    if (c.exitCode == 0)
        EXPECT_EQ(r.out, c.out) << c.args.join(u' ').toStdString();
    else
        EXPECT_FALSE(r.err.isEmpty()) << c.args.join(u' ').toStdString();
}

TEST(PhonesStoreQvctlTest, StemsAndReplays)
{
    qv::test::PrivateFolders folders;
    const QString ids = storeScript(folders, "ids.json", R"({"table":{"nextNumber":2,"pathByID":{
        "o1":{"components":["DCIM"]},"o7":{"components":["A"]},"o4":{"components":["A"]},
        "x":{"components":["B"]},"o3":{"components":[]}}},
      "steps":[{"identifier":["DCIM","100APPLE"]},{"identifier":[]},{"path":"o1"},
        {"path":"NSFileProviderRootContainerItemIdentifier"},{"move":[["DCIM"],["Viagem"]]},{"path":"o8"},
        {"forget":["Viagem"]},{"encode":true},{"decode":{"nextNumber":1}},
        {"decode":{"nextNumber":3,"pathByID":{"o2":{"components":["linha\nnova"]}}}}]})");
    const QString planner = storeScript(folders, "planner.json", R"({"steps":[
        {"appeared":{"serial":"X","name":"x","kind":"android"}},
        {"enable":{"existing":["B","a10","a9","C"],"connected":[{"serial":"C","name":"Phone 10","kind":"iPhone"},
          {"serial":"D","name":"Phone 9","kind":"android"}]}},
        {"disappeared":"C"},{"disable":true},{"disable":true}]})");
    const QString notices = storeScript(folders, "notices.json", R"({"steps":[
        {"show":"trustIPhone","serial":"S"},{"show":"trustIPhone","serial":"S"},
        {"show":"chooseFileTransfer","serial":"S"},{"ended":"S"},{"show":"trustIPhone","serial":"S"}]})");
    const QString badNotice = storeScript(folders, "bad.json", R"({"steps":[{"show":"TrustIPhone","serial":"S"}]})");
    const QString notJson = storeScript(folders, "not.json", "{");
    // A damaged stored table, read as the identity store reads it: only new identifiers come out of it.
    const QString stored =
        storeScript(folders, "tabela\n.json",
                    R"({"nextNumber":1,"pathByID":{"o9":{"components":["A"]},"o2":{"components":["A"]}}})");
    const QString fromFile =
        storeScript(folders, "fromfile.json",
                    QByteArray(R"({"tableFile":")")
                        + QJsonDocument(QJsonArray{stored}).toJson(QJsonDocument::Compact).mid(2).chopped(2)
                        + R"(","steps":[{"identifier":["novo"]},{"identifier":["A"]}]})");
    const StoreQvctlCase cases[] = {
        {{u"stem"_qs, u"AB:12/34"_qs}, 0, u"AB_12_34"_qs},
        {{u"stem"_qs, u".x"_qs}, 0, u"_.x"_qs},
        {{u"stem"_qs}, 2, {}},
        {{u"ids"_qs, u"replay"_qs, ids},
         0,
         u"o8\nNSFileProviderRootContainerItemIdentifier\n[\"DCIM\"]\n[]\nok\n[\"Viagem\",\"100APPLE\"]\nok\n"
         u"{\"nextNumber\":9,\"pathByID\":{\"o4\":{\"components\":[\"A\"]}}}\nfailed\nok\n"
         u"{\"nextNumber\":3,\"pathByID\":{\"o2\":{\"components\":[\"linha\\nnova\"]}}}"_qs},
        {{u"planner"_qs, u"replay"_qs, planner},
         0,
         u"{\"actions\":[],\"registered\":[]}\n"
         u"{\"actions\":[[\"remove\",\"B\"],[\"remove\",\"a10\"],[\"remove\",\"a9\"],"
         u"[\"register\",\"D\",\"Phone 9\",\"android\"]],\"registered\":[\"D\",\"C\"]}\n"
         u"{\"actions\":[[\"remove\",\"C\"]],\"registered\":[\"D\"]}\n"
         u"{\"actions\":[[\"remove\",\"D\"]],\"registered\":[]}\n"
         u"{\"actions\":[],\"registered\":[]}"_qs},
        {{u"notices-memory"_qs, u"replay"_qs, notices}, 0, u"true\nfalse\ntrue\ntrue"_qs},
        {{u"ids"_qs, u"replay"_qs, fromFile},
         0,
         u"o10\no2\n{\"nextNumber\":11,\"pathByID\":{\"o10\":{\"components\":[\"novo\"]},"
         u"\"o2\":{\"components\":[\"A\"]}}}"_qs},
        {{u"notices-memory"_qs, u"replay"_qs, badNotice}, 2, {}},
        {{u"ids"_qs, u"replay"_qs, notJson}, 2, {}},
        {{u"ids"_qs, u"replay"_qs, folders.root() + u"/missing.json"_qs}, 1, {}},
        {{u"planner"_qs, u"run"_qs, planner}, 2, {}},
        {{u"mtp-folders"_qs, u"read"_qs, folders.root()}, 2, {}},
    };
    for (const auto& c : cases)
        checkStoreQvctl(c);
}

TEST(PhonesStoreQvctlTest, FolderMemoryThroughQvctl)
{
    qv::test::PrivateFolders folders;
    const QString list = storeScript(folders, "paths.json", R"([["DCIM","Camera"],[],["Música"]])");
    const QString folder = folders.root() + u"/Quorvelle/Phones"_qs;
    const StoreQvctlCase cases[] = {
        {{u"mtp-folders"_qs, u"read"_qs, folder, u"A/B:c"_qs}, 0, u"[]"_qs},
        {{u"mtp-folders"_qs, u"save"_qs, folder, u"A/B:c"_qs, list},
         0,
         u"A_B_c.mtp-folders.json\n"
         u"[{\"components\":[]},{\"components\":[\"Música\"]},{\"components\":[\"DCIM\",\"Camera\"]}]"_qs},
        {{u"mtp-folders"_qs, u"read"_qs, folder, u"A/B:c"_qs}, 0, u"[[],[\"Música\"],[\"DCIM\",\"Camera\"]]"_qs},
        {{u"mtp-folders"_qs, u"save"_qs, folder, u"A/B:c"_qs, storeScript(folders, "obj.json", "{}")}, 2, {}},
    };
    for (const auto& c : cases)
        checkStoreQvctl(c);
}

}  // namespace
