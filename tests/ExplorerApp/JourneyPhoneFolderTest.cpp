// A journey into a phone: an in-memory phone served by the built handset provider (through qvctl, which stands in for
// the agent) at the phones' place in the session's runtime folder, in the test's own mount namespace (root, as in
// CI; the explorer inherits it), and the explorer started on one of the phone's folders as a notice's "Open" or a
// restored window starts it. Such a window heard of the phones while it was still being built and asked the volume
// cache, not yet made, about the folder: the explorer crashed before it showed.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <csignal>

#include <sys/time.h>
#include <sys/xattr.h>

#include "Common/Journey.h"
#include "Common/SessionDisplay.h"
#include "ExplorerJourneySupport.h"
#include "QvTestPaths.h"

namespace qv::explorerapp::journey {
namespace {

/// The phone, mounted by `qvctl phones mount` while it lives; `mounted()` false when it never was.
class ServedPhone {
public:
    ServedPhone(qv::test::Journey& journey, const QString& at, const QJsonObject& script)
    {
        const QString scriptFile = journey.home() + QStringLiteral("/phone.json");
        QFile file(scriptFile);
        if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(script).toJson()) < 0)
            return;
        file.close();
        QProcessEnvironment environment = journey.environment();
        environment.insert(QStringLiteral("QV_HANDSET_PROVIDER"), HANDSET_PROVIDER_PATH);
        m_qvctl.setProcessEnvironment(environment);
        m_qvctl.start(QVCTL_PATH,
                      {QStringLiteral("phones"), QStringLiteral("mount"), scriptFile, QStringLiteral("--at"), at});
        // Its first line says the mount is there; each wait ends on output or the program's end.
        QByteArray said;
        while (!said.contains('\n') && m_qvctl.waitForReadyRead(int(qv::test::Journey::kBound.count())))
            said += m_qvctl.readAllStandardOutput();
        m_mounted = said.startsWith("mounted ");
        m_said = said + m_qvctl.readAllStandardError();
    }
    ~ServedPhone()
    {
        if (m_qvctl.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(m_qvctl.processId()), SIGTERM);
        if (!m_qvctl.waitForFinished(int(qv::test::Journey::kBound.count())))
            m_qvctl.kill();
    }
    bool mounted() const { return m_mounted; }
    std::string said() const { return m_said.toStdString(); }

private:
    QProcess m_qvctl;
    bool m_mounted = false;
    QByteArray m_said;
};

QJsonArray path(std::initializer_list<const char*> names)
{
    QJsonArray array;
    for (const char* name : names)
        array.append(QString::fromUtf8(name));
    return array;
}

/// Where the agent mounts the phone `qvctl phones mount` serves, in the session's runtime folder.
QString phonesPlace(qv::test::Journey& journey)
{
    return journey.environment().value(QStringLiteral("XDG_RUNTIME_DIR"))
           + QStringLiteral("/quorvelle/phones/Quorvelle-QVCTL");
}

/// Stores that each folder asked for opens in a window of its own.
qv::test::ProcessResult openEachFolderInAWindowOfItsOwn(qv::test::Journey& journey)
{
    return qv::test::runProgram(QVCTL_PATH,
                                {QStringLiteral("prefs"), QStringLiteral("put"), QStringLiteral("explorer.settings"),
                                 QStringLiteral(R"({"openTarget":"newWindow"})")},
                                journey.environment());
}

// A user opens the explorer on the phone's camera folder: the window comes up titled by it and lists its photo.
TEST(ExplorerPhoneFolderJourney, aWindowOpenedInsideAPhoneShowsItsFolder)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    if (::geteuid() != 0)
        GTEST_SKIP() << "serving the phone needs root in a mount namespace of its own";
    qv::test::Journey journey;
    ASSERT_TRUE(journey.problem().isEmpty()) << journey.problem().toStdString();
    const QString phone = phonesPlace(journey);
    ASSERT_TRUE(QDir().mkpath(phone));
    const QJsonObject script{
        {QStringLiteral("folders"),
         QJsonArray{path({"Armazenamento interno"}), path({"Armazenamento interno", "DCIM"})}},
        {QStringLiteral("files"),
         QJsonArray{QJsonObject{{QStringLiteral("path"), path({"Armazenamento interno", "DCIM", "Férias ç.jpg"})},
                                {QStringLiteral("text"), QStringLiteral("jpeg")}}}}};
    const ServedPhone served(journey, phone, script);
    ASSERT_TRUE(served.mounted()) << served.said();

    const QString camera = phone + QStringLiteral("/Armazenamento interno/DCIM");
    ASSERT_TRUE(journey.start(QV_EXPLORER_PATH, {camera})) << journey.problem().toStdString();
    const Accessible window = journey.waitForWindow(QStringLiteral("DCIM"));
    ASSERT_FALSE(window.isNull()) << journey.describe();
    EXPECT_FALSE(journey
                     .waitFor(window,
                              [](const Accessible& a) {
                                  return a.role() == u"tree item" && a.name() == QString::fromUtf8("Férias ç.jpg");
                              })
                     .isNull())
        << journey.describe();
    EXPECT_TRUE(journey.isRunning());
}

// A user copies a photo off the phone into a folder of their own just as the phone stops answering: the copy's alert
// says the phone is no longer connected, not that something unexpected happened.
TEST(ExplorerPhoneFolderJourney, aCopyFromAPhoneThatStopsAnsweringSaysItIsNoLongerConnected)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    if (::geteuid() != 0)
        GTEST_SKIP() << "serving the phone needs root in a mount namespace of its own";
    qv::test::Journey journey;
    ASSERT_TRUE(journey.problem().isEmpty()) << journey.problem().toStdString();
    const qv::test::ProcessResult stored = openEachFolderInAWindowOfItsOwn(journey);
    ASSERT_EQ(stored.exitCode, 0) << stored.err.toStdString();
    const QString phone = phonesPlace(journey);
    ASSERT_TRUE(QDir().mkpath(phone));
    const QString photo = QString::fromUtf8("Férias ç.jpg");
    // The phone's next read fails as a phone that went away fails it.
    const QJsonObject script{
        {QStringLiteral("folders"),
         QJsonArray{path({"Armazenamento interno"}), path({"Armazenamento interno", "DCIM"})}},
        {QStringLiteral("files"),
         QJsonArray{QJsonObject{{QStringLiteral("path"), path({"Armazenamento interno", "DCIM", "Férias ç.jpg"})},
                                {QStringLiteral("text"), QStringLiteral("jpeg")}}}},
        {QStringLiteral("steps"), QJsonArray{QJsonObject{{QStringLiteral("failNext"), QStringLiteral("disconnected")},
                                                         {QStringLiteral("on"), QStringLiteral("download")}}}}};
    const ServedPhone served(journey, phone, script);
    ASSERT_TRUE(served.mounted()) << served.said();
    const QString received = journey.home() + QStringLiteral("/Recebidos");
    ASSERT_TRUE(QDir().mkpath(received));

    ASSERT_TRUE(journey.start(QV_EXPLORER_PATH, {phone + QStringLiteral("/Armazenamento interno/DCIM")}))
        << journey.problem().toStdString();
    const Accessible camera = journey.waitForWindow(QStringLiteral("DCIM"));
    ASSERT_FALSE(camera.isNull()) << journey.describe();
    Accessible row;
    ASSERT_TRUE(journey.waitFor([&] {
        row = listingRow(camera, photo);
        return !row.isNull();
    })) << journey.describe();
    journey.display().click(row.center());
    ASSERT_TRUE(journey.waitFor([&] { return row.has(qv::test::AccessibleState::selected); })) << journey.describe();
    ASSERT_TRUE(journey.display().keys(QStringLiteral("ctrl+c")));

    const qv::test::ProcessResult second = qv::test::runProgram(QV_EXPLORER_PATH, {received}, journey.environment());
    ASSERT_EQ(second.exitCode, 0) << second.err.toStdString();
    const Accessible own = journey.waitForWindow(QStringLiteral("Recebidos"));
    ASSERT_FALSE(own.isNull()) << journey.describe();
    ASSERT_TRUE(journey.display().keys(QStringLiteral("ctrl+v")));

    const QString why = L::text("explorer.opError.deviceDisconnected");
    const Accessible told = journey.waitFor(journey.application(), [&](const Accessible& a) {
        return a.role() == u"label" && (a.name() == why || a.name() == L::text("explorer.opError.unknown"));
    });
    ASSERT_FALSE(told.isNull()) << journey.describe();
    EXPECT_EQ(told.name().toStdString(), why.toStdString()) << journey.describe();
    EXPECT_FALSE(QFileInfo::exists(received + u'/' + photo));
    EXPECT_TRUE(journey.isRunning());
}

/// The read-only upload attribute of a file in a phone's mount: "pending", "done", "failed", or empty.
QByteArray uploadState(const QString& file)
{
    char value[16] = {};
    const ssize_t n = ::getxattr(FileNameCodec::encode(file).constData(), "user.quorvelle.upload", value, sizeof value);
    return n < 0 ? QByteArray() : QByteArray(value, int(n));
}

// A user pastes files of their own into the phone: one kept for a year, one just written. The phone dates what it
// receives itself, so the copy of the older file is no less the same file: both arrive whole and nothing is said.
TEST(ExplorerPhoneFolderJourney, filesOfAnyAgePastedIntoAPhoneArriveWhole)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    if (::geteuid() != 0)
        GTEST_SKIP() << "serving the phone needs root in a mount namespace of its own";
    qv::test::Journey journey;
    ASSERT_TRUE(journey.problem().isEmpty()) << journey.problem().toStdString();
    const qv::test::ProcessResult stored = openEachFolderInAWindowOfItsOwn(journey);
    ASSERT_EQ(stored.exitCode, 0) << stored.err.toStdString();
    const QString phone = phonesPlace(journey);
    ASSERT_TRUE(QDir().mkpath(phone));
    const QJsonObject script{{QStringLiteral("folders"), QJsonArray{path({"Interno"})}}};
    const ServedPhone served(journey, phone, script);
    ASSERT_TRUE(served.mounted()) << served.said();

    // Listed, copied and pasted by name: the older file first.
    const QString own = journey.home() + QStringLiteral("/Meus");
    ASSERT_TRUE(QDir().mkpath(own));
    const QString older = QString::fromUtf8("a-guardado ção.txt");
    const QString newer = QStringLiteral("b-recente.txt");
    const QByteArray olderBytes = QByteArray("guardado há um ano\n").repeated(1000);
    const QByteArray newerBytes("recente\n");
    for (const auto& [name, bytes] : {std::pair{older, olderBytes}, std::pair{newer, newerBytes}}) {
        QFile f(own + u'/' + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    }
    const struct timeval aYearAgo[2] = {{::time(nullptr) - 365 * 24 * 3600, 0}, {::time(nullptr) - 365 * 24 * 3600, 0}};
    ASSERT_EQ(::utimes(FileNameCodec::encode(QString(own + u'/' + older)).constData(), aYearAgo), 0);

    ASSERT_TRUE(journey.start(QV_EXPLORER_PATH, {own})) << journey.problem().toStdString();
    const Accessible mine = journey.waitForWindow(QStringLiteral("Meus"));
    ASSERT_FALSE(mine.isNull()) << journey.describe();
    Accessible row;
    ASSERT_TRUE(journey.waitFor([&] {
        row = listingRow(mine, newer);
        return !row.isNull();
    })) << journey.describe();
    journey.display().click(row.center());
    ASSERT_TRUE(journey.waitFor([&] { return row.has(qv::test::AccessibleState::selected); })) << journey.describe();
    ASSERT_TRUE(journey.display().keys(QStringLiteral("ctrl+a")));
    ASSERT_TRUE(journey.waitFor([&] {
        const Accessible first = listingRow(mine, older);
        return !first.isNull() && first.has(qv::test::AccessibleState::selected);
    })) << journey.describe();
    ASSERT_TRUE(journey.display().keys(QStringLiteral("ctrl+c")));

    const QString inside = phone + QStringLiteral("/Interno");
    const qv::test::ProcessResult second = qv::test::runProgram(QV_EXPLORER_PATH, {inside}, journey.environment());
    ASSERT_EQ(second.exitCode, 0) << second.err.toStdString();
    const Accessible target = journey.waitForWindow(QStringLiteral("Interno"));
    ASSERT_FALSE(target.isNull()) << journey.describe();
    ASSERT_TRUE(journey.display().keys(QStringLiteral("ctrl+v")));

    // The newer file goes second: once the phone has it, the older one has had its check.
    ASSERT_TRUE(journey.waitFor([&] { return uploadState(inside + u'/' + newer) == "done"; })) << journey.describe();
    EXPECT_TRUE(journey.waitFor([&] { return !listingRow(target, newer).isNull(); })) << journey.describe();
    QFile arrived(inside + u'/' + older);
    ASSERT_TRUE(arrived.open(QIODevice::ReadOnly)) << "the older file was taken back off the phone";
    EXPECT_EQ(arrived.readAll(), olderBytes);
    EXPECT_EQ(uploadState(inside + u'/' + older), "done");
    const QString refused = L::text("explorer.opError.verificationFailed");
    EXPECT_TRUE(journey.application()
                    .find([&](const Accessible& a) { return a.role() == u"label" && a.name() == refused; })
                    .isNull())
        << journey.describe();
    EXPECT_TRUE(journey.isRunning());
}

// A user pastes a photo of their own into the phone, which goes away while it takes the photo. The copy waits for
// the phone's answer to the file's close and tells its reason: the phone is no longer connected. Nothing is left on
// the phone, neither the photo nor the copy's hidden staging file, and the photo stays where it was.
TEST(ExplorerPhoneFolderJourney, aFilePastedIntoAPhoneThatGoesAwayMeanwhileSaysItIsNoLongerConnected)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    if (::geteuid() != 0)
        GTEST_SKIP() << "serving the phone needs root in a mount namespace of its own";
    qv::test::Journey journey;
    ASSERT_TRUE(journey.problem().isEmpty()) << journey.problem().toStdString();
    const qv::test::ProcessResult stored = openEachFolderInAWindowOfItsOwn(journey);
    ASSERT_EQ(stored.exitCode, 0) << stored.err.toStdString();
    const QString phone = phonesPlace(journey);
    ASSERT_TRUE(QDir().mkpath(phone));
    const QJsonObject script{
        {QStringLiteral("folders"), QJsonArray{path({"Interno"})}},
        {QStringLiteral("steps"), QJsonArray{QJsonObject{{QStringLiteral("failNext"), QStringLiteral("disconnected")},
                                                         {QStringLiteral("on"), QStringLiteral("upload")}}}}};
    const ServedPhone served(journey, phone, script);
    ASSERT_TRUE(served.mounted()) << served.said();

    const QString own = journey.home() + QStringLiteral("/Fotos");
    ASSERT_TRUE(QDir().mkpath(own));
    const QString photo = QString::fromUtf8("praia ção.jpg");
    const QByteArray bytes = QByteArray("jpeg ").repeated(40000);
    {
        QFile f(own + u'/' + photo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    }

    ASSERT_TRUE(journey.start(QV_EXPLORER_PATH, {own})) << journey.problem().toStdString();
    const Accessible mine = journey.waitForWindow(QStringLiteral("Fotos"));
    ASSERT_FALSE(mine.isNull()) << journey.describe();
    Accessible row;
    ASSERT_TRUE(journey.waitFor([&] {
        row = listingRow(mine, photo);
        return !row.isNull();
    })) << journey.describe();
    journey.display().click(row.center());
    ASSERT_TRUE(journey.waitFor([&] { return row.has(qv::test::AccessibleState::selected); })) << journey.describe();
    ASSERT_TRUE(journey.display().keys(QStringLiteral("ctrl+c")));

    const QString inside = phone + QStringLiteral("/Interno");
    const qv::test::ProcessResult second = qv::test::runProgram(QV_EXPLORER_PATH, {inside}, journey.environment());
    ASSERT_EQ(second.exitCode, 0) << second.err.toStdString();
    ASSERT_FALSE(journey.waitForWindow(QStringLiteral("Interno")).isNull()) << journey.describe();
    ASSERT_TRUE(journey.display().keys(QStringLiteral("ctrl+v")));

    const QString why = L::text("explorer.opError.deviceDisconnected");
    const QStringList reasons{why, L::text("explorer.opError.deviceTransferFailed"),
                              L::text("explorer.opError.unknown")};
    const Accessible told = journey.waitFor(journey.application(), [&](const Accessible& a) {
        return a.role() == u"label" && reasons.contains(a.name());
    });
    ASSERT_FALSE(told.isNull()) << journey.describe();
    EXPECT_EQ(told.name().toStdString(), why.toStdString()) << journey.describe();
    EXPECT_TRUE(QDir(inside)
                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)
                    .isEmpty());
    QFile kept(own + u'/' + photo);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), bytes);
    EXPECT_TRUE(journey.isRunning());
}

// A user pastes into the phone files whose names the phone will not take (a line feed, bytes that are no text) beside
// one it will: the alert names the reason for each, and the other file arrives.
TEST(ExplorerPhoneFolderJourney, namesAPhoneRefusesAreToldAsSuchAndTheOtherFilesArrive)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    if (::geteuid() != 0)
        GTEST_SKIP() << "serving the phone needs root in a mount namespace of its own";
    qv::test::Journey journey;
    ASSERT_TRUE(journey.problem().isEmpty()) << journey.problem().toStdString();
    const qv::test::ProcessResult stored = openEachFolderInAWindowOfItsOwn(journey);
    ASSERT_EQ(stored.exitCode, 0) << stored.err.toStdString();
    const QString phone = phonesPlace(journey);
    ASSERT_TRUE(QDir().mkpath(phone));
    const QJsonObject script{{QStringLiteral("folders"), QJsonArray{path({"Interno"})}}};
    const ServedPhone served(journey, phone, script);
    ASSERT_TRUE(served.mounted()) << served.said();

    const QString own = journey.home() + QStringLiteral("/Nomes");
    ASSERT_TRUE(QDir().mkpath(own));
    qv::explorerapp::test::ByteNames names(own);
    ASSERT_TRUE(names.file(QByteArray("linha\nnova.txt"), 10));
    ASSERT_TRUE(names.file(QByteArray("n\xe3o texto.txt"), 10));
    const QString plain = QString::fromUtf8("comum ção.txt");
    ASSERT_TRUE(names.file(FileNameCodec::encode(plain), 10));

    ASSERT_TRUE(journey.start(QV_EXPLORER_PATH, {own})) << journey.problem().toStdString();
    const Accessible mine = journey.waitForWindow(QStringLiteral("Nomes"));
    ASSERT_FALSE(mine.isNull()) << journey.describe();
    Accessible row;
    ASSERT_TRUE(journey.waitFor([&] {
        row = listingRow(mine, plain);
        return !row.isNull();
    })) << journey.describe();
    journey.display().click(row.center());
    ASSERT_TRUE(journey.waitFor([&] { return row.has(qv::test::AccessibleState::selected); })) << journey.describe();
    ASSERT_TRUE(journey.display().keys(QStringLiteral("ctrl+a")));
    ASSERT_TRUE(journey.waitFor([&] {
        int selected = 0;
        const Accessible listing =
            mine.find([](const Accessible& a) { return a.name() == L::text("explorer.list.accessibleName"); });
        for (const Accessible& r : listing.findAll([](const Accessible& a) { return a.role() == u"tree item"; }))
            selected += r.has(qv::test::AccessibleState::selected) ? 1 : 0;
        return selected >= 3;
    })) << journey.describe();
    ASSERT_TRUE(journey.display().keys(QStringLiteral("ctrl+c")));

    const QString inside = phone + QStringLiteral("/Interno");
    const qv::test::ProcessResult second = qv::test::runProgram(QV_EXPLORER_PATH, {inside}, journey.environment());
    ASSERT_EQ(second.exitCode, 0) << second.err.toStdString();
    ASSERT_FALSE(journey.waitForWindow(QStringLiteral("Interno")).isNull()) << journey.describe();
    ASSERT_TRUE(journey.display().keys(QStringLiteral("ctrl+v")));

    const QString why = L::text("explorer.opError.nameRefused");
    const QStringList reasons{why, L::text("explorer.opError.permissionDenied"), L::text("explorer.opError.unknown")};
    QList<Accessible> told;
    ASSERT_TRUE(journey.waitFor([&] {
        told = journey.application().findAll(
            [&](const Accessible& a) { return a.role() == u"label" && reasons.contains(a.name()); });
        return told.size() >= 2;
    })) << journey.describe();
    for (const Accessible& reason : told)
        EXPECT_EQ(reason.name().toStdString(), why.toStdString()) << journey.describe();
    EXPECT_TRUE(journey.waitFor([&] { return uploadState(inside + u'/' + plain) == "done"; })) << journey.describe();
    EXPECT_TRUE(journey.isRunning());
}

}  // namespace
}  // namespace qv::explorerapp::journey
