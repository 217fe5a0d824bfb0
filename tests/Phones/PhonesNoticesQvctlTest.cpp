#include <QFile>

#include <gtest/gtest.h>

#include "Common/PrivateFolders.h"
#include "Common/Qvctl.h"

namespace {

QString noticesScript(const qv::test::PrivateFolders& folders, const QByteArray& json)
{
    const QString path = qv::test::qvctlScript(folders.root(), u"notices.json"_qs, json);
    EXPECT_FALSE(path.isEmpty());
    return path;
}

// One line per step with the notifier's calls of that step, the shown notices and the pending checks.
TEST(PhonesNoticesQvctlTest, PrintsTheNotifiersCallsAfterEachEvent)
{
    qv::test::PrivateFolders folders;
    const QString script = noticesScript(folders, R"({"phones":[
        {"serial":"P1","name":"Pixel","kind":"android"},{"serial":"I1","name":"iPhone de Ana","kind":"iPhone"}],
      "steps":[{"catalogReady":"P1","fileCount":0},{"catalogReady":"P1","fileCount":0},
        {"accessRestriction":"I1","restricted":true},{"fire":true},{"accessRestriction":"I1","restricted":false},
        {"removed":"P1"},{"reset":true},{"connectionEnded":"P1"},{"catalogReady":"P1","fileCount":3}]})");
    const auto r = qv::test::qvctl({u"phones"_qs, u"notices"_qs, script});
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
    const QStringList expected = {
        R"({"step":0,"calls":[{"post":{"notice":"chooseFileTransfer","serial":"P1","name":"Pixel"}}],"posted":["P1"],"pendingChecks":0})",
        R"({"step":1,"calls":[],"posted":["P1"],"pendingChecks":0})",
        R"({"step":2,"calls":[],"posted":["P1"],"pendingChecks":1})",
        R"({"step":3,"calls":[{"post":{"notice":"trustIPhone","serial":"I1","name":"iPhone de Ana"}}],"posted":["I1","P1"],"pendingChecks":1})",
        R"({"step":4,"calls":[{"withdraw":{"serial":"I1"}}],"posted":["P1"],"pendingChecks":0})",
        R"({"step":5,"calls":[],"posted":["P1"],"pendingChecks":0})",
        R"({"step":6,"calls":[{"withdraw":{"serial":"P1"}}],"posted":[],"pendingChecks":0})",
        R"({"step":7,"calls":[],"posted":[],"pendingChecks":0})",
        R"({"step":8,"calls":[],"posted":[],"pendingChecks":0})",
    };
    EXPECT_EQ(r.out.split(u'\n'), expected);
}

// A step naming a phone the script does not list, or a script that is not one, is a wrong line.
TEST(PhonesNoticesQvctlTest, BadScripts)
{
    qv::test::PrivateFolders folders;
    const QByteArray scripts[] = {
        R"({"phones":[],"steps":[{"catalogReady":"X","fileCount":0}]})",
        R"({"phones":[{"serial":"P1","name":"Pixel","kind":"tablet"}],"steps":[]})",
        R"({"phones":[{"serial":"P1","name":"Pixel","kind":"android"}],"steps":[{"catalogReady":"P1","fileCount":-1}]})",
        R"({"phones":[],"steps":[{"jump":true}]})",
        R"([1,2])",
    };
    for (const QByteArray& json : scripts) {
        SCOPED_TRACE(json.constData());
        const auto r = qv::test::qvctl({u"phones"_qs, u"notices"_qs, noticesScript(folders, json)});
        EXPECT_EQ(r.exitCode, 2) << qPrintable(r.out);
    }
}

}  // namespace
