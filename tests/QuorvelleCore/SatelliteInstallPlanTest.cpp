#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QProcess>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include "BundleFixture.h"
#include "Platform/DesktopEntryIndex.h"
#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/Satellites/FolderSwap.h"
#include "QuorvelleCore/Satellites/SatelliteDescriptor.h"
#include "QuorvelleCore/Satellites/SatelliteDesktopEntry.h"
#include "QuorvelleCore/Satellites/SatelliteInstaller.h"
#include "QuorvelleCore/Satellites/SatelliteLocations.h"
#include "QvTestPaths.h"

using namespace qv;
using namespace qv::test;

namespace {

class SatelliteInstallPlanTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_l = locationsIn(m_dir.path());
        makeBundle(embedded());
        ASSERT_TRUE(QDir().mkpath(m_l.systemRoot));
    }

    const SatelliteDescriptor& d() const { return SatelliteDescriptor::paint(); }
    QString embedded() const { return m_l.embeddedPath(d()); }
    QString system() const { return m_l.systemPath(d()); }
    QString user() const { return m_l.userPath(d()); }
    InstallPlan plan() const
    {
        const auto p = SatelliteInstaller::currentPlan(d(), m_l);
        EXPECT_TRUE(p);
        return p.value_or(InstallPlan{});
    }

    QTemporaryDir m_dir;
    SatelliteLocations m_l;
};

}  // namespace

TEST_F(SatelliteInstallPlanTest, DecidesFromGatheredFacts)
{
    const BundleVersion e{QStringLiteral("2.0"), QStringLiteral("7"), std::nullopt};
    const BundleVersion newer{QStringLiteral("3.0"), QStringLiteral("1"), std::nullopt};
    const BundleVersion withCommit{QStringLiteral("2.0"), QStringLiteral("7"), QStringLiteral("abc")};
    struct Case {
        const char* name;
        std::optional<BundleVersion> installed;
        std::optional<QString> url;
        bool intact;
        bool writable;
        InstallPlan expected;
    };
    const QString elsewhere = QStringLiteral("/elsewhere");
    const Case cases[] = {
        {"nothing, system writable", std::nullopt, std::nullopt, false, true, InstallPlan::install(system())},
        {"nothing, system read-only", std::nullopt, std::nullopt, false, false, InstallPlan::install(user())},
        {"same and intact", e, elsewhere, true, true, InstallPlan::alreadyCurrent(elsewhere)},
        {"same but damaged", e, elsewhere, false, true, InstallPlan::update(elsewhere)},
        {"newer is replaced too", newer, elsewhere, true, true, InstallPlan::update(elsewhere)},
        {"commit differs", withCommit, elsewhere, true, true, InstallPlan::update(elsewhere)},
        {"no location given", e, std::nullopt, true, false, InstallPlan::alreadyCurrent(user())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SatelliteInstaller::installPlan(d(), m_l, e, c.installed, c.url, c.intact, c.writable), c.expected);
    }
    EXPECT_TRUE(InstallPlan::update(elsewhere).needsCopy());
    EXPECT_FALSE(InstallPlan::alreadyCurrent(elsewhere).needsCopy());
    EXPECT_TRUE(SatelliteInstaller::requiresRestart(InstallPlan::update(elsewhere), true));
    EXPECT_FALSE(SatelliteInstaller::requiresRestart(InstallPlan::update(elsewhere), false));
    EXPECT_FALSE(SatelliteInstaller::requiresRestart(InstallPlan::install(elsewhere), true));
    EXPECT_FALSE(SatelliteInstaller::requiresRestart(InstallPlan::alreadyCurrent(elsewhere), true));
}

TEST_F(SatelliteInstallPlanTest, InstallsThenIsCurrentAndRegistered)
{
    EXPECT_EQ(plan(), InstallPlan::install(system()));
    ASSERT_TRUE(SatelliteInstaller::performInstall(d(), m_l));
    EXPECT_EQ(plan(), InstallPlan::alreadyCurrent(system()));
    EXPECT_TRUE(SatelliteInstaller::hasExecutable(system()));
    EXPECT_TRUE(BundleManifest::read(system())->matches(system()));
    // No staging folder is left beside the copy.
    EXPECT_EQ(QDir(m_l.systemRoot).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{d().embeddedName});

    QFile entry(m_l.applicationsFolder + QLatin1String("/app.quorvelle.paint.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    EXPECT_TRUE(text.contains(QLatin1String("Exec=\"") + system() + QLatin1String("/Contents/bin/app\" %F\n")))
        << qPrintable(text);
    EXPECT_TRUE(text.contains(QLatin1String("MimeType=image/png;image/jpeg;image/bmp;\n"))) << qPrintable(text);

    // alreadyCurrent registers again and copies nothing.
    entry.remove();
    const QStringList before = treeSnapshot(m_l.systemRoot);
    ASSERT_TRUE(SatelliteInstaller::performInstall(d(), m_l));
    EXPECT_EQ(treeSnapshot(m_l.systemRoot), before);
    EXPECT_TRUE(QFileInfo::exists(entry.fileName()));
}

TEST_F(SatelliteInstallPlanTest, DamagedOrDifferentCopiesAreUpdated)
{
    struct Case {
        const char* name;
        std::function<void(const QString&)> damage;
    };
    const Case cases[] = {
        {"executable missing", [](const QString& b) { QFile::remove(b + QLatin1String("/Contents/bin/app")); }},
        {"executable not executable",
         [](const QString& b) {
             QFile::setPermissions(b + QLatin1String("/Contents/bin/app"), QFile::ReadOwner | QFile::WriteOwner);
         }},
        {"executable name escapes the bundle",
         [](const QString& b) { makeBundle(b, BundleSpec{.executable = QStringLiteral("../bin/app")}); }},
        {"resource changed",
         [](const QString& b) { writeFile(b + QLatin1String("/Contents/Resources/data.txt"), "two"); }},
        {"extra file", [](const QString& b) { writeFile(b + QLatin1String("/Contents/Resources/more.txt"), "x"); }},
        {"manifest changed",
         [](const QString& b) { writeFile(b + u'/' + BundleManifest::relativePath, "{\"files\":{}}"); }},
        {"link inside",
         [](const QString& b) {
             QFile::link(QStringLiteral("/etc/passwd"), b + QLatin1String("/Contents/Resources/link"));
         }},
        {"newer version", [](const QString& b) { makeBundle(b, BundleSpec{.version = QStringLiteral("9.0")}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FolderSwap::removeAll(system());
        ASSERT_TRUE(SatelliteInstaller::performInstall(d(), m_l));
        c.damage(system());
        EXPECT_EQ(plan(), InstallPlan::update(system()));
        ASSERT_TRUE(SatelliteInstaller::performInstall(d(), m_l));
        EXPECT_EQ(plan(), InstallPlan::alreadyCurrent(system()));
        EXPECT_EQ(SatelliteInstaller::version(system())->version, QStringLiteral("2.0"));
    }
}

TEST_F(SatelliteInstallPlanTest, UnsignedEmbeddedCopyComparesVersionAndExecutableOnly)
{
    FolderSwap::removeAll(embedded());
    makeBundle(embedded(), BundleSpec{.manifest = false});
    ASSERT_TRUE(SatelliteInstaller::performInstall(d(), m_l));
    writeFile(system() + QLatin1String("/Contents/Resources/data.txt"), "changed");
    EXPECT_EQ(plan(), InstallPlan::alreadyCurrent(system()));
}

TEST_F(SatelliteInstallPlanTest, UnreadableInformationCountsAsAbsent)
{
    // A folder without a readable information file is no installed copy; the copy replaces it.
    writeFile(system() + QLatin1String("/Contents/Info.json"), "not json");
    EXPECT_EQ(plan(), InstallPlan::install(system()));
    ASSERT_TRUE(SatelliteInstaller::performInstall(d(), m_l));
    EXPECT_EQ(plan(), InstallPlan::alreadyCurrent(system()));

    // An unreadable embedded version compares as an empty one.
    writeFile(embedded() + QLatin1String("/Contents/Info.json"), "{}");
    EXPECT_EQ(plan(), InstallPlan::update(system()));
}

TEST_F(SatelliteInstallPlanTest, PrefersSystemCopyUnlessOnlyTheUserCopyIsCurrent)
{
    // Neither copy is the embedded one: the system copy counts.
    makeBundle(user(), BundleSpec{.payload = "other"});
    makeBundle(system(), BundleSpec{.payload = "other"});
    EXPECT_EQ(SatelliteInstaller::installedCopy(d(), m_l)->location, system());
    EXPECT_EQ(plan(), InstallPlan::update(system()));
    EXPECT_EQ(SatelliteInstaller::appIconLocation(d(), m_l), system());

    // A stale system copy that could not be replaced must not hide a current user copy.
    FolderSwap::removeAll(system());
    makeBundle(system(), BundleSpec{.version = QStringLiteral("1.0")});
    FolderSwap::removeAll(user());
    ASSERT_TRUE(SatelliteInstaller::copyBundle(embedded(), user(), d().embeddedName));
    EXPECT_EQ(SatelliteInstaller::installedCopy(d(), m_l)->location, user());
    EXPECT_EQ(plan(), InstallPlan::alreadyCurrent(user()));
    EXPECT_EQ(SatelliteInstaller::appIconLocation(d(), m_l), user());
}

TEST_F(SatelliteInstallPlanTest, MissingEmbeddedCopyFailsBeforeTouchingAnything)
{
    makeBundle(system(), BundleSpec{.version = QStringLiteral("1.0")});
    FolderSwap::removeAll(embedded());
    const QStringList before = treeSnapshot(m_dir.path());
    const SatelliteInstallError missing{SatelliteInstallError::Kind::embeddedCopyMissing, d().embeddedName};
    EXPECT_EQ(SatelliteInstaller::currentPlan(d(), m_l).error(), missing);
    EXPECT_EQ(SatelliteInstaller::performInstall(d(), m_l).error(), missing);
    EXPECT_EQ(treeSnapshot(m_dir.path()), before);

    FolderSwap::removeAll(system());
    EXPECT_EQ(SatelliteInstaller::appIconLocation(d(), m_l), std::nullopt);
}

TEST_F(SatelliteInstallPlanTest, FailedCopyLeavesTargetAndNoStaging)
{
    makeBundle(system(), BundleSpec{.version = QStringLiteral("1.0")});
    const QStringList before = treeSnapshot(m_l.systemRoot);
    const auto r = SatelliteInstaller::copyBundle(m_dir.path() + QLatin1String("/nowhere"), system(), d().embeddedName);
    EXPECT_EQ(r.error(), (SatelliteInstallError{SatelliteInstallError::Kind::installFailed, d().embeddedName}));
    EXPECT_EQ(treeSnapshot(m_l.systemRoot), before);
}

TEST_F(SatelliteInstallPlanTest, SwapsByExchangeAndByMovingAside)
{
    for (const auto mode : {FolderSwap::Mode::exchange, FolderSwap::Mode::moveAside}) {
        SCOPED_TRACE(int(mode));
        FolderSwap::removeAll(system());
        makeBundle(system(), BundleSpec{.version = QStringLiteral("1.0")});
        const QString staging = FolderSwap::hiddenSibling(system(), QStringLiteral("installing"));
        makeBundle(staging);
        ASSERT_TRUE(FolderSwap::replace(staging, system(), mode));
        EXPECT_EQ(SatelliteInstaller::version(system())->version, QStringLiteral("2.0"));
        EXPECT_EQ(QDir(m_l.systemRoot).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{d().embeddedName});
    }
    // Into an empty place.
    FolderSwap::removeAll(system());
    const QString staging = FolderSwap::hiddenSibling(system(), QStringLiteral("installing"));
    makeBundle(staging);
    ASSERT_TRUE(FolderSwap::replace(staging, system(), FolderSwap::Mode::moveAside));
    EXPECT_TRUE(SatelliteInstaller::hasExecutable(system()));
}

TEST_F(SatelliteInstallPlanTest, DesktopEntryQuotesExecArguments)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"/opt/app", "/opt/app"},     {"/opt/Quorvelle Paint/x", "\"/opt/Quorvelle Paint/x\""},
        {"/a\"b", "\"/a\\\\\"b\""},   {"/a$b", "\"/a\\\\$b\""},
        {"/a\\b", "\"/a\\\\\\\\b\""}, {"/100%", "/100%%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(SatelliteDesktopEntry::execArgument(QString::fromUtf8(c.in)), QString::fromUtf8(c.out));
    }
}

// The system location cannot be written: CI runs as root, so the subject runs either inside a read-only
// bind mount or as an unprivileged user; an ordinary user gets a folder without write permission.
TEST_F(SatelliteInstallPlanTest, FallsBackToUserLocationWhenSystemIsReadOnly)
{
    enum class Method { bindMount, unprivilegedUser, plainPermissions };
    QList<Method> methods;
    if (::geteuid() == 0)
        methods = {Method::bindMount, Method::unprivilegedUser};
    else
        methods = {Method::plainPermissions};

    for (const Method method : methods) {
        SCOPED_TRACE(int(method));
        for (const bool staleSystemCopy : {false, true}) {
            SCOPED_TRACE(staleSystemCopy ? "stale system copy" : "empty system folder");
            FolderSwap::removeAll(m_l.userRoot);
            FolderSwap::removeAll(m_l.applicationsFolder);
            FolderSwap::removeAll(system());
            if (staleSystemCopy)
                makeBundle(system(), BundleSpec{.version = QStringLiteral("1.0")});
            QFile::setPermissions(m_dir.path(), QFile::permissions(m_dir.path()) | QFile::ReadOther | QFile::ExeOther);

            const QString json = QString::fromUtf8(
                json::toBytes(QJsonObject{{QStringLiteral("app"), QStringLiteral("paint")},
                                          {QStringLiteral("embeddedRoot"), m_l.embeddedRoot},
                                          {QStringLiteral("systemRoot"), m_l.systemRoot},
                                          {QStringLiteral("userRoot"), m_l.userRoot},
                                          {QStringLiteral("applicationsFolder"), m_l.applicationsFolder}}));
            auto run = [&](const QString& action) {
                QString program;
                QStringList args;
                const QStringList qvctl{QVCTL_PATH, QStringLiteral("satellite"), action, json};
                switch (method) {
                case Method::bindMount:
                    program = QStringLiteral("unshare");
                    args = QStringList{QStringLiteral("-m"),
                                       QStringLiteral("sh"),
                                       QStringLiteral("-c"),
                                       QStringLiteral("d=$1; shift; mount --bind -o ro \"$d\" \"$d\" && exec \"$@\""),
                                       QStringLiteral("sh"),
                                       m_l.systemRoot}
                           + qvctl;
                    break;
                case Method::unprivilegedUser:
                    program = QStringLiteral("setpriv");
                    args = QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                       QStringLiteral("--clear-groups")}
                           + qvctl;
                    break;
                case Method::plainPermissions:
                    program = qvctl.first();
                    args = qvctl.mid(1);
                    break;
                }
                QProcess p;
                p.start(program, args);
                EXPECT_TRUE(p.waitForFinished(30000));
                EXPECT_EQ(p.readAllStandardError(), QByteArray());
                return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
            };
            // The unprivileged user owns its own folders; the system folder stays root's.
            if (method == Method::unprivilegedUser) {
                for (const QString& dir : {m_l.userRoot, m_l.applicationsFolder}) {
                    ASSERT_TRUE(QDir().mkpath(dir));
                    ASSERT_EQ(::chown(qv::FileNameCodec::encode(dir).constData(), 65534, 65534), 0);
                    ASSERT_EQ(
                        ::chown(qv::FileNameCodec::encode(QFileInfo(dir).absolutePath()).constData(), 65534, 65534), 0);
                }
            }
            if (method == Method::plainPermissions)
                QFile::setPermissions(m_l.systemRoot, QFile::ReadOwner | QFile::ExeOwner);

            EXPECT_EQ(run(QStringLiteral("plan")),
                      staleSystemCopy ? QStringLiteral("update ") + system() : QStringLiteral("install ") + user());
            EXPECT_EQ(run(QStringLiteral("install")), QStringLiteral("installed"));
            EXPECT_EQ(run(QStringLiteral("plan")), QStringLiteral("alreadyCurrent ") + user());
            EXPECT_EQ(run(QStringLiteral("installed")), user() + QLatin1String(" 2.0"));
            EXPECT_EQ(SatelliteInstaller::version(system()).has_value(), staleSystemCopy);
            EXPECT_TRUE(QFileInfo::exists(m_l.applicationsFolder + QLatin1String("/app.quorvelle.paint.desktop")));

            if (method == Method::plainPermissions)
                QFile::setPermissions(m_l.systemRoot, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }
}

// The satellites' data home and the application index take $XDG_DATA_HOME by one rule: a relative or empty value
// is ignored, as the XDG rules ask.
TEST(SatelliteLocationsDataHome, RelativeOrEmptyXdgDataHomeIsIgnored)
{
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    const bool wasSet = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    const auto restore = qScopeGuard([&] {
        if (wasSet)
            qputenv("XDG_DATA_HOME", saved);
        else
            qunsetenv("XDG_DATA_HOME");
    });
    const QString fallback = QDir::homePath() + QStringLiteral("/.local/share");
    const std::pair<QByteArray, QString> cases[] = {
        {"/srv/dados/", "/srv/dados"},
        {"relativo/share", fallback},
        {"", fallback},
    };
    for (const auto& [value, expected] : cases) {
        qputenv("XDG_DATA_HOME", value);
        EXPECT_EQ(qv::SatelliteLocations::dataHome(), expected) << value.toStdString();
        EXPECT_EQ(qv::platform::DesktopEntryIndex::standardDataDirs().first(), expected) << value.toStdString();
    }
}
