#include <sys/stat.h>

#include <QFile>

#include <gtest/gtest.h>

#include "Common/PrivateBus.h"
#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/Bus/SessionKeychain.h"
#include "QvTestPaths.h"
#include "SatelliteFixture.h"

namespace qv::satellites {
namespace {

struct QvctlRun {
    int exitCode;
    QString out;
};

// qvctl over the fixture's folders, on this test's private bus, with the suite domain in the private config.
class HandlersCommandTest : public ::testing::Test, public test::XdgFixture {
protected:
    void SetUp() override
    {
        QString problem;
        ASSERT_TRUE(test::startPrivateSessionBus(&problem)) << qPrintable(problem);
        ASSERT_TRUE(SessionKeychain::rotate());
        addSystemApplication(QStringLiteral("org.example.Editor.desktop"), QStringLiteral("text/plain;"));
        addSystemApplication(QStringLiteral("org.example.Writer.desktop"), QStringLiteral("text/plain;text/html;"));
        test::writeFile(systemList(), "[Default Applications]\ntext/plain=org.example.Editor.desktop\n");
        installSatellite(SatelliteDescriptor::notes());
    }

    QvctlRun qvctl(const QStringList& args, const QStringList& wrapper = {}) const
    {
        const auto result =
            wrapper.isEmpty()
                ? test::runProgram(QVCTL_PATH, args, environment())
                : test::runProgram(wrapper.first(), wrapper.mid(1) + QStringList{QVCTL_PATH} + args, environment());
        return {result.exitCode, result.out.trimmed()};
    }
    QString remembered() const
    {
        const QvctlRun got =
            qvctl({QStringLiteral("prefs"), QStringLiteral("get"), QStringLiteral("satellite.previousHandlers")});
        return got.exitCode == 0 ? got.out : QStringLiteral("absent");
    }
    /// `qvctl mime default`, checked against gio.
    QString defaultOf(const QString& type) const
    {
        const QvctlRun got = qvctl({QStringLiteral("mime"), QStringLiteral("default"), type});
        EXPECT_EQ(got.exitCode, 0);
        EXPECT_EQ(got.out, gioDefault(type));
        return got.out;
    }
};

// The text editor takes plain text, keeps every other line of the user's list and remembers the system's
// editor; restoring gives it back and forgets it. gio agrees at every step.
TEST_F(HandlersCommandTest, MakeDefaultAndRestoreThroughTheSuiteDomain)
{
    const QByteArray own = "# mine\n[Added Associations]\ntext/html=org.example.Writer.desktop;\n\n"
                           "[Default Applications]\ntext/html=org.example.Writer.desktop\n";
    test::writeFile(userList(), own);
    EXPECT_EQ(defaultOf(QStringLiteral("text/plain")), QStringLiteral("org.example.Editor.desktop"));

    EXPECT_EQ(qvctl({QStringLiteral("handlers"), QStringLiteral("make-default"), QStringLiteral("notes")}).out,
              QStringLiteral("ok"));
    EXPECT_EQ(defaultOf(QStringLiteral("text/plain")), QStringLiteral("app.quorvelle.notes.desktop"));
    EXPECT_EQ(defaultOf(QStringLiteral("text/html")), QStringLiteral("org.example.Writer.desktop"));
    EXPECT_EQ(read(userList()), own + "text/plain=app.quorvelle.notes.desktop;\n");
    EXPECT_EQ(remembered(), QStringLiteral(R"({"text/plain":"org.example.Editor.desktop"})"));

    EXPECT_EQ(qvctl({QStringLiteral("handlers"), QStringLiteral("restore"), QStringLiteral("notes")}).out,
              QStringLiteral("ok"));
    EXPECT_EQ(defaultOf(QStringLiteral("text/plain")), QStringLiteral("org.example.Editor.desktop"));
    EXPECT_EQ(read(userList()), own + "text/plain=org.example.Editor.desktop;\n");
    EXPECT_EQ(remembered(), QStringLiteral("{}"));
}

TEST_F(HandlersCommandTest, ErrorsAreItsKindAndPayload)
{
    const QvctlRun paint = qvctl({QStringLiteral("handlers"), QStringLiteral("make-default"), QStringLiteral("paint")});
    EXPECT_EQ(paint.exitCode, 1);
    EXPECT_EQ(paint.out, QStringLiteral("notInstalled Quorvelle Paint"));
    EXPECT_EQ(qvctl({QStringLiteral("handlers"), QStringLiteral("restore"), QStringLiteral("explorer")}).exitCode, 2);
    EXPECT_EQ(defaultOf(QStringLiteral("application/x-quorvelle-nothing")), QStringLiteral("none"));
}

// A config folder the user cannot write (root's, as CI runs): the change is refused and the list stays as it was.
TEST_F(HandlersCommandTest, AReadOnlyConfigFolderIsRefused)
{
    const QByteArray own = "[Default Applications]\ntext/html=org.example.Writer.desktop\n";
    test::writeFile(userList(), own);
    for (const QString& folder : {folders.root(), folders.config(), folders.runtime()})
        ASSERT_EQ(::chmod(qv::FileNameCodec::encode(folder).constData(), 0755), 0);
    QStringList asUser;
    if (::geteuid() == 0)
        asUser = {QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                  QStringLiteral("--clear-groups")};
    else
        ASSERT_EQ(::chmod(qv::FileNameCodec::encode(folders.config()).constData(), 0555), 0);

    const QvctlRun made =
        qvctl({QStringLiteral("handlers"), QStringLiteral("make-default"), QStringLiteral("notes")}, asUser);
    EXPECT_EQ(made.exitCode, 1);
    EXPECT_EQ(made.out, QStringLiteral("refused Quorvelle Notes"));
    EXPECT_EQ(read(userList()), own);
    EXPECT_FALSE(QFile::exists(folders.config() + QLatin1String("/quorvelle")));
    ::chmod(qv::FileNameCodec::encode(folders.config()).constData(), 0755);
}

}  // namespace
}  // namespace qv::satellites
