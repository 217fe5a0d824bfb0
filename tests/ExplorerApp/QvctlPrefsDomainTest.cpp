// qvctl prefs get --domain: a key of another defaults domain, such as the explorer's window session, read from
// outside; a read creates no domain, and a name that is no domain reaches no file.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Common/Qvctl.h"
#include "QuorvelleCore/Settings/UserDefaults.h"

namespace qv::explorerapp::test {
namespace {

using qv::test::qvctl;

TEST(QvctlPrefsDomainTest, getReadsAKeyOfTheNamedDomain)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("config/quorvelle"));
    const QByteArray record = R"({"savedAt":1,"windows":[]})";
    ASSERT_TRUE(UserDefaults::open(QStringLiteral("app.quorvelle.explorer"), folder)
                    ->set(record, QStringLiteral("satellite.windowSession")));
    ASSERT_TRUE(UserDefaults::open(UserDefaults::rerurDomain, folder)->set("[1]", QStringLiteral("suite")));

    auto got = qvctl({QStringLiteral("prefs"), QStringLiteral("get"), QStringLiteral("--domain"),
                      QStringLiteral("app.quorvelle.explorer"), QStringLiteral("satellite.windowSession")},
                     &dir);
    EXPECT_EQ(got.exitCode, 0) << got.err.toStdString();
    EXPECT_EQ(got.out, QString::fromUtf8(record));
    // Without the option the suite domain is read, as before.
    got = qvctl({QStringLiteral("prefs"), QStringLiteral("get"), QStringLiteral("suite")}, &dir);
    EXPECT_EQ(got.exitCode, 0) << got.err.toStdString();
    EXPECT_EQ(got.out, QStringLiteral("[1]"));
    got = qvctl({QStringLiteral("prefs"), QStringLiteral("get"), QStringLiteral("--domain"),
                 QStringLiteral("app.quorvelle.explorer"), QStringLiteral("suite")},
                &dir);
    EXPECT_EQ(got.exitCode, 1);
    EXPECT_TRUE(got.err.contains(QStringLiteral("chave suite ausente"))) << got.err.toStdString();
}

TEST(QvctlPrefsDomainTest, missingAndMalformedDomainsReadNothingAndCreateNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("config/quorvelle"));
    ASSERT_TRUE(QDir().mkpath(folder));
    struct Case {
        QString domain;
        QString error;
    };
    for (const Case& c : {Case{QStringLiteral("app.quorvelle.nenhum"), QStringLiteral("inexistente")},
                          Case{QStringLiteral("../fora"), QStringLiteral("inexistente")},
                          Case{QStringLiteral("a/b\nc"), QStringLiteral("inexistente")}}) {
        SCOPED_TRACE(c.domain.toStdString());
        const auto got = qvctl(
            {QStringLiteral("prefs"), QStringLiteral("get"), QStringLiteral("--domain"), c.domain, QStringLiteral("k")},
            &dir);
        EXPECT_EQ(got.exitCode, 1);
        EXPECT_TRUE(got.err.contains(c.error)) << got.err.toStdString();
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{});
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("config/fora.sqlite"))));

    // A file that stands where a malformed name points is still refused: the name is no domain.
    QFile::setPermissions(dir.filePath(QStringLiteral("config")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ASSERT_TRUE(UserDefaults::open(QStringLiteral("fora"), dir.filePath(QStringLiteral("config")))
                    ->set("1", QStringLiteral("k")));
    const auto escaped = qvctl({QStringLiteral("prefs"), QStringLiteral("get"), QStringLiteral("--domain"),
                                QStringLiteral("../fora"), QStringLiteral("k")},
                               &dir);
    EXPECT_EQ(escaped.exitCode, 1);
    EXPECT_TRUE(escaped.out.isEmpty()) << escaped.out.toStdString();

    for (const QStringList& line : {QStringList{"get", "--domain", "x"}, QStringList{"get", "--domain"},
                                    QStringList{"get", "--dominio", "x", "k"}, QStringList{"get", "a", "b"}}) {
        SCOPED_TRACE(line.join(u' ').toStdString());
        EXPECT_EQ(qvctl(QStringList{QStringLiteral("prefs")} + line, &dir).exitCode, 2);
    }
}

}  // namespace
}  // namespace qv::explorerapp::test
