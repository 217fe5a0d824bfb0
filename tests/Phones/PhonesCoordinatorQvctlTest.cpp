#include <QFile>

#include <gtest/gtest.h>

#include "Common/PrivateFolders.h"
#include "Common/Qvctl.h"

namespace {

QString coordinatorScript(const qv::test::PrivateFolders& folders, const QByteArray& json)
{
    const QString path = qv::test::qvctlScript(folders.root(), u"coordinator.json"_qs, json);
    EXPECT_FALSE(path.isEmpty());
    return path;
}

const QByteArray kPhones = R"("phones":[{"serial":"P1","name":"Telefone ç","kind":"android"},
    {"serial":"I1","name":"iPhone de Ana","kind":"iPhone"}])";

const QString kP1 =
    uR"({"id":"P1","isReadOnly":false,"name":"Telefone ç","storages":[],"url":"file:///tmp/CloudStorage/Quorvelle-P1/"})"_qs;
const QString kI1 =
    uR"({"id":"I1","isReadOnly":true,"name":"iPhone de Ana","storages":[],"url":"file:///tmp/CloudStorage/Quorvelle-I1/"})"_qs;

struct Expectation {
    int step;
    QString fragment;
};

struct Case {
    const char* name;
    QByteArray steps;
    QByteArray extra;
    QList<Expectation> expected;
};

// One line per step: what the registrar and the connector were asked, the signals, the writes and the published list.
TEST(PhonesCoordinatorQvctlTest, PrintsWhatEachStepCaused)
{
    const Case cases[] = {
        {"a replug within the grace keeps the domain and only pushes a catalogue change",
         R"([{"enable":true},{"plug":"P1"},{"unplug":"P1"},{"advance":2999},{"plug":"P1"},{"advance":1}])",
         "",
         {{1, uR"("registrar":[{"register":"P1"}],"connector":[{"open":"P1","name":"Telefone ç"}],"links":["P1"])"_qs},
          {1, uR"("signals":[{"extensionState":"enabled"}],"writes":1,"published":{"phones":[)"_qs + kP1 + u"]}"_qs},
          {2, uR"("registrar":[],"connector":[],"links":["P1"],"refreshed":[],"signals":[],"writes":0)"_qs},
          {2, uR"("timers":[3000])"_qs},
          {4,
           uR"("registrar":[],"connector":[{"push":"P1"}],"links":["P1"],"refreshed":[],"signals":[],"writes":0)"_qs},
          {5,
           uR"("registrar":[],"connector":[],"links":["P1"],"refreshed":[],"signals":[],"writes":0,"published":{"phones":[)"_qs
               + kP1 + uR"(]},"timers":[]})"_qs}}},
        {"an unplug past the grace removes the domain and hands on what was preserved with the confirmations",
         R"([{"enable":true},{"plug":"I1"},{"confirm":"I1","path":["DCIM","foto ç.jpg"],"text":"abc"},
             {"preserve":"I1","location":"/tmp/guardados"},{"unplug":"I1"},{"advance":2999},{"advance":1},
             {"unplug":"I1"},{"advance":3000}])",
         "",
         {{1, u"\"published\":{\"phones\":["_qs + kI1 + u"]}"_qs},
          {5, uR"("registrar":[],"connector":[],"links":["I1"])"_qs},
          {6,
           uR"("registrar":[{"remove":"I1"}],"connector":[],"links":[],"refreshed":[],"signals":[{"uploadsPreserved":{"location":"/tmp/guardados","deviceName":"iPhone de Ana","onDevice":[{"path":["DCIM","foto ç.jpg"],"size":3,"sha256":"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"}]}},{"connectionEnded":"I1"}],"writes":1,"published":{"phones":[]},"timers":[]})"_qs},
          {7, uR"("registrar":[],"connector":[],"links":[],"refreshed":[],"signals":[],"writes":0)"_qs},
          {8, uR"("registrar":[],"connector":[],"links":[],"refreshed":[],"signals":[],"writes":0)"_qs}}},
        {"catalogue events reach the connector, the others only the callback, and an earlier connection's are ignored",
         R"([{"enable":true},{"plug":"P1"},{"unplug":"P1"},{"plug":"P1"},{"catalogReady":"P1","fileCount":3},
             {"catalogChanged":"P1"},{"accessRestriction":"P1","restricted":true},{"removed":"P1"},
             {"catalogChanged":"P1","connection":1},{"storages":"P1","connection":1,"list":[{"name":"Interno"}]},
             {"storages":"P1","list":[{"name":"Interno","capacity":"18446744073709551615","free":7}]},
             {"storages":"P1","list":[{"name":"Interno","capacity":"18446744073709551615","free":7}]}])",
         "",
         {{4,
           uR"("connector":[{"push":"P1"}],"links":["P1"],"refreshed":[],"signals":[{"deviceEvent":{"catalogReady":"P1","fileCount":3}}],"writes":0)"_qs},
          {5,
           uR"("connector":[{"push":"P1"}],"links":["P1"],"refreshed":[],"signals":[{"deviceEvent":{"catalogChanged":"P1"}}])"_qs},
          {6,
           uR"("connector":[],"links":["P1"],"refreshed":[],"signals":[{"deviceEvent":{"accessRestriction":"P1","restricted":true}}])"_qs},
          {7, uR"("connector":[],"links":["P1"],"refreshed":[],"signals":[{"deviceEvent":{"removed":"P1"}}])"_qs},
          {8, uR"("connector":[],"links":["P1"],"refreshed":[],"signals":[],"writes":0)"_qs},
          {9, uR"("signals":[],"writes":0,"published":{"phones":[)"_qs + kP1},
          // A figure JSON cannot hold exactly is left out of the list.
          {10,
           uR"("writes":1,"published":{"phones":[{"id":"P1","isReadOnly":false,"name":"Telefone ç","storages":[{"free":7,"name":"Interno"}])"_qs},
          {11, uR"("writes":0)"_qs}}},
        {"a failed registration publishes nothing until the extension state is read again",
         R"([{"enable":true},{"failNextRegister":true},{"plug":"P1"},{"refreshExtensionState":true},
             {"refreshExtensionState":true},{"userEnabled":false},{"refreshExtensionState":true},
             {"refreshExtensionState":true},{"refreshCatalogs":true}])",
         "",
         {{2,
           uR"("registrar":[{"register":"P1"}],"connector":[],"links":[],"refreshed":[],"signals":[],"writes":0,"published":null)"_qs},
          {3,
           uR"("registrar":[{"register":"P1"}],"connector":[{"open":"P1","name":"Telefone ç"}],"links":["P1"],"refreshed":[],"signals":[{"extensionState":"enabled"}],"writes":1)"_qs},
          {4, uR"("registrar":[],"connector":[],"links":["P1"],"refreshed":[],"signals":[],"writes":0)"_qs},
          {6, uR"("signals":[{"extensionState":"disabled"}])"_qs},
          {7, uR"("signals":[],"writes":0)"_qs},
          {8, uR"("refreshed":["P1"],"signals":[])"_qs}}},
        {"enable removes the domains of phones that are not plugged; suspend keeps them; disable removes them all",
         R"([{"plug":"P1"},{"enable":true},{"plug":"P1"},{"plug":"I1"},{"suspend":true},{"unplug":"P1"},
             {"disable":true},{"enable":true},{"plug":"P1"},{"disable":true}])",
         R"("existing":["VELHO","P1"],)",
         {{0,
           uR"("registrar":[],"connector":[],"links":[],"refreshed":[],"signals":[],"writes":0,"published":null)"_qs},
          {1,
           uR"("registrar":[{"remove":"P1"},{"remove":"VELHO"}],"connector":[],"links":[],"refreshed":[],"signals":[],"writes":0,"published":null)"_qs},
          {3, uR"("published":{"phones":[)"_qs + kI1 + u","_qs + kP1 + u"]}"_qs},
          {4,
           uR"("registrar":[],"connector":[],"links":[],"refreshed":[],"signals":[],"writes":0,"published":{"phones":[)"_qs
               + kI1},
          {5, uR"("registrar":[],"connector":[],"links":[],"refreshed":[],"signals":[],"writes":0)"_qs},
          {6,
           uR"("registrar":[{"remove":"I1"},{"remove":"P1"}],"connector":[],"links":[],"refreshed":[],"signals":[],"writes":1,"published":{"phones":[]})"_qs},
          {9,
           uR"("registrar":[{"remove":"P1"}],"connector":[],"links":[],"refreshed":[],"signals":[{"connectionEnded":"P1"}],"writes":1,"published":{"phones":[]})"_qs}}},
    };
    qv::test::PrivateFolders folders;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString script = coordinatorScript(folders, "{" + c.extra + kPhones + R"(,"steps":)" + c.steps + "}");
        const auto r = qv::test::qvctl({u"phones"_qs, u"coordinator"_qs, script});
        ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
        const QStringList lines = r.out.split(u'\n');
        for (const Expectation& e : c.expected) {
            ASSERT_LT(e.step, lines.size()) << qPrintable(r.out);
            EXPECT_TRUE(lines[e.step].startsWith(u"{\"step\":%1,"_qs.arg(e.step)));
            EXPECT_TRUE(lines[e.step].contains(e.fragment))
                << "step " << e.step << "\n  " << qPrintable(lines[e.step]) << "\nlacks\n  " << qPrintable(e.fragment);
        }
    }
}

// A script that is not one, a phone the script does not list, a connection that never was: a wrong line.
TEST(PhonesCoordinatorQvctlTest, BadScriptsAreWrongLines)
{
    qv::test::PrivateFolders folders;
    const QByteArray scripts[] = {
        R"([1,2])",
        R"({"phones":[{"serial":"P1","name":"Pixel","kind":"tablet"}],"steps":[]})",
        R"({"phones":[],"steps":[{"plug":"X"}]})",
        R"({"phones":[{"serial":"P1","name":"Pixel","kind":"android"}],"steps":[{"catalogChanged":"P1"}]})",
        R"({"phones":[{"serial":"P1","name":"Pixel","kind":"android"}],"steps":[{"plug":"P1"},{"removed":"P1","connection":2}]})",
        R"({"phones":[{"serial":"P1","name":"Pixel","kind":"android"}],"steps":[{"plug":"P1"},{"catalogReady":"P1","fileCount":-1}]})",
        R"({"phones":[{"serial":"P1","name":"Pixel","kind":"android"}],"steps":[{"plug":"P1"},{"storages":"P1","list":{}}]})",
        R"({"phones":[],"steps":[{"advance":-5}]})",
        R"({"phones":[],"grace":"três","steps":[]})",
        R"({"phones":[],"steps":[{"jump":true}]})",
        R"({"phones":[],"steps":{}})",
    };
    for (const QByteArray& json : scripts) {
        SCOPED_TRACE(json.constData());
        const auto r = qv::test::qvctl({u"phones"_qs, u"coordinator"_qs, coordinatorScript(folders, json)});
        EXPECT_EQ(r.exitCode, 2) << qPrintable(r.out);
        EXPECT_FALSE(r.err.isEmpty());
    }
    const auto missing = qv::test::qvctl({u"phones"_qs, u"coordinator"_qs, folders.root() + u"/nenhum.json"_qs});
    EXPECT_EQ(missing.exitCode, 2);
}

}  // namespace
