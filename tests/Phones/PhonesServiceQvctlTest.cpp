#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>

#include <gtest/gtest.h>

#include "Common/PrivateFolders.h"
#include "Common/Qvctl.h"
#include "Platform/FileNameCodec.h"

namespace {

QString serviceScript(const qv::test::PrivateFolders& folders, const QByteArray& json)
{
    const QString path = folders.root() + u"/service.json"_qs;
    const int fd = ::open(qv::FileNameCodec::encode(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::write(fd, json.constData(), size_t(json.size())), json.size());
    ::close(fd);
    return path;
}

TEST(PhonesServiceQvctlTest, AScriptRunsThroughTheServiceAndPrintsEveryReply)
{
    qv::test::PrivateFolders folders;
    const QString script = serviceScript(folders, R"({"folders":[["DCIM"]],
      "files":[{"path":["DCIM","a.jpg"],"text":"jpeg"},{"path":["notes.txt"],"text":"hello"}],
      "thumbnails":[{"path":["DCIM","a.jpg"],"hex":"00 01 02"}],
      "steps":[{"anchor":true},{"item":"root"},{"list":"root"},{"list":"o1"},
        {"thumbnail":"o3","maxPixelSize":5000},{"thumbnail":"o2"},
        {"upload":"o1","name":"b.txt","text":"new"},{"anchor":true},{"download":"o4"},
        {"replace":"o2","text":"hello world"},{"rename":"o4","to":"c.txt"},
        {"failNext":"noSpace","on":"upload"},{"upload":"root","name":"big","size":10},
        {"item":"o99"},{"delete":"o3"},{"anchor":true}]})");
    const auto r = qv::test::qvctl({u"phones"_qs, u"service"_qs, script});
    EXPECT_EQ(r.exitCode, 1) << qPrintable(r.err);
    const QString root = u"NSFileProviderRootContainerItemIdentifier"_qs;
    const QStringList expected = {
        uR"({"step":0,"op":"anchor","result":"RUN-0"})"_qs,
        uR"({"step":1,"op":"item","result":{"id":"%1","parentID":"%1","name":"","isFolder":true,"size":null,"capabilities":127}})"_qs
            .arg(root),
        uR"({"step":2,"op":"list","result":[{"id":"o1","parentID":"%1","name":"DCIM","isFolder":true,"size":null,"capabilities":127},{"id":"o2","parentID":"%1","name":"notes.txt","isFolder":false,"size":5,"capabilities":127}]})"_qs
            .arg(root),
        uR"({"step":3,"op":"list","result":[{"id":"o3","parentID":"o1","name":"a.jpg","isFolder":false,"size":4,"capabilities":127}]})"_qs,
        uR"({"step":4,"op":"thumbnail","result":null})"_qs,
        uR"({"step":5,"op":"thumbnail","result":null})"_qs,
        uR"({"step":6,"op":"upload","result":{"id":"o4","parentID":"o1","name":"b.txt","isFolder":false,"size":3,"capabilities":127}})"_qs,
        uR"({"step":7,"op":"anchor","result":"RUN-1"})"_qs,
        uR"({"step":8,"op":"download","result":{"size":3,"sha256":"11507a0e2f5e69d5dfa40a62a1bd7b6ee57e6bcd85c67c9b8431b36fff21c437"}})"_qs,
        uR"({"step":9,"op":"replace","result":{"id":"o2","parentID":"%1","name":"notes.txt","isFolder":false,"size":11,"capabilities":127}})"_qs
            .arg(root),
        uR"({"step":10,"op":"rename","result":{"id":"o4","parentID":"o1","name":"c.txt","isFolder":false,"size":3,"capabilities":127}})"_qs,
        uR"({"step":11,"op":"failNext","result":"ok"})"_qs,
        uR"({"step":12,"op":"upload","error":{"domain":"app.quorvelle.phones","code":3}})"_qs,
        uR"({"step":13,"op":"item","error":{"domain":"app.quorvelle.phones","code":7}})"_qs,
        uR"({"step":14,"op":"delete","result":"ok"})"_qs,
        uR"({"step":15,"op":"anchor","result":"RUN-4"})"_qs,
        uR"({"thumbnailRequests":[{"path":["DCIM","a.jpg"],"maxPixelSize":1024}],"confirmations":[{"path":["DCIM","c.txt"],"size":3,"sha256":"11507a0e2f5e69d5dfa40a62a1bd7b6ee57e6bcd85c67c9b8431b36fff21c437"},{"path":["notes.txt"],"size":11,"sha256":"b94d27b9934d3e08a52e52d7da7dabfac484efe37a5380ee9088f7ace2efcde9"}],"transferFiles":0})"_qs,
    };
    EXPECT_EQ(r.out.toStdString(), expected.join(u'\n').toStdString());
}

struct RescueLine {
    QStringList args;
    int exitCode;
};

TEST(PhonesServiceQvctlTest, RescueCommandLines)
{
    qv::test::PrivateFolders folders;
    const QList<RescueLine> wrong = {
        {{}, 2},
        {{u"--location"_qs}, 2},
        {{u"--location"_qs, u"x"_qs}, 2},
        {{u"--location"_qs, u"x"_qs, u"--device"_qs, u"P"_qs, u"--location"_qs, u"y"_qs}, 2},
        {{u"--location"_qs, u"x"_qs, u"--device"_qs, u"P"_qs, u"--on-device"_qs, u"{"_qs}, 2},
        {{u"--location"_qs, u"x"_qs, u"--device"_qs, u"P"_qs, u"--on-device"_qs,
          uR"([{"path":["a"],"size":-1,"sha256":"00"}])"_qs},
         2},
    };
    for (const RescueLine& line : wrong) {
        const auto r = qv::test::qvctl(QStringList{u"phones"_qs, u"rescue"_qs} + line.args);
        EXPECT_EQ(r.exitCode, line.exitCode) << line.args.join(u' ').toStdString();
    }
    const auto missing = qv::test::qvctl({u"phones"_qs, u"rescue"_qs, u"--location"_qs, folders.root() + u"/none"_qs,
                                          u"--device"_qs, u"P"_qs, u"--destination"_qs, folders.root() + u"/D"_qs});
    EXPECT_EQ(missing.exitCode, 0);
    EXPECT_EQ(missing.out, u"none"_qs);
}

// CI runs as root, who may read and write anywhere (a refused move is the gateway's permissionDenied, case 1): the rescue runs as an unprivileged user.
qv::test::ProcessResult rescueAsNobody(const qv::test::PrivateFolders& folders, const QStringList& args)
{
    QStringList command = QStringList{u"phones"_qs, u"rescue"_qs} + args;
    QString program = QVCTL_PATH;
    if (::geteuid() == 0) {
        command = QStringList{u"--reuid=65534"_qs, u"--regid=65534"_qs, u"--clear-groups"_qs, program} + command;
        program = u"setpriv"_qs;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"HOME"_qs, folders.root());
    return qv::test::runProgram(program, command, env);
}

TEST(PhonesServiceQvctlTest, ADownloadsFolderTheUserCannotWriteLeavesTheFilesWhereTheSystemPutThem)
{
    qv::test::PrivateFolders folders;
    const QByteArray root = qv::FileNameCodec::encode(folders.root());
    const QByteArray location = QByteArray(root + "/preserved");
    const QByteArray downloads = QByteArray(root + "/Downloads");
    ASSERT_EQ(::chmod(root.constData(), 0755), 0);
    ASSERT_EQ(::mkdir(location.constData(), 0777), 0);
    ASSERT_EQ(::chmod(location.constData(), 0777), 0);
    const int fd = ::open(QByteArray(location + "/a.txt").constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "abc", 3), 3);
    ::close(fd);
    ASSERT_EQ(::mkdir(downloads.constData(), 0555), 0);

    const auto result =
        rescueAsNobody(folders, {u"--location"_qs, qv::FileNameCodec::decode(location), u"--device"_qs, u"Pixel"_qs,
                                 u"--destination"_qs, qv::FileNameCodec::decode(downloads)});
    EXPECT_EQ(result.exitCode, 1) << qPrintable(result.err);
    EXPECT_EQ(result.out.trimmed(),
              uR"({"folder":"%1","inDestination":false})"_qs.arg(qv::FileNameCodec::decode(location)));
    EXPECT_TRUE(
        result.err.contains(u"envios preservados não foram para Downloads: app.quorvelle.explorer.operation 1"_qs))
        << qPrintable(result.err);
    EXPECT_TRUE(QFileInfo::exists(qv::FileNameCodec::decode(QByteArray(location + "/a.txt"))));
    EXPECT_TRUE(QDir(qv::FileNameCodec::decode(downloads)).isEmpty());
}

// Everything the walk saw was on the phone, but a folder it could not read still holds a file: nothing is
// deleted unseen, and the location is rescued with it.
TEST(PhonesServiceQvctlTest, AFolderTheWalkCouldNotReadIsNeverDeletedUnseen)
{
    qv::test::PrivateFolders folders;
    const QByteArray root = qv::FileNameCodec::encode(folders.root());
    const QByteArray system = QByteArray(root + "/system");
    const QByteArray location = QByteArray(system + "/preserved");
    const QByteArray downloads = QByteArray(root + "/Downloads");
    ASSERT_EQ(::chmod(root.constData(), 0755), 0);
    for (const QByteArray& folder : {system, location, downloads, QByteArray(location + "/locked")}) {
        ASSERT_EQ(::mkdir(folder.constData(), 0777), 0);
        ASSERT_EQ(::chmod(folder.constData(), 0777), 0);
    }
    for (const QByteArray& file : {QByteArray(location + "/a.txt"), QByteArray(location + "/locked/secret.txt")}) {
        const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "abc", 3), 3);
        ::close(fd);
    }
    if (::geteuid() != 0)
        ASSERT_EQ(::chmod(QByteArray(location + "/locked").constData(), 0), 0);
    else
        ASSERT_EQ(::chmod(QByteArray(location + "/locked").constData(), 0700), 0);  // root's, closed to nobody

    const QString confirmed =
        uR"([{"path":["a.txt"],"size":3,"sha256":"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},)"
        uR"({"path":["locked","secret.txt"],"size":3,"sha256":"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"}])"_qs;
    const auto result = rescueAsNobody(folders, {u"--location"_qs, qv::FileNameCodec::decode(location), u"--device"_qs,
                                                 u"Pixel"_qs, u"--destination"_qs, qv::FileNameCodec::decode(downloads),
                                                 u"--on-device"_qs, confirmed});
    EXPECT_EQ(result.exitCode, 0) << qPrintable(result.err);
    const QStringList lines = result.out.trimmed().split(u'\n');
    ASSERT_EQ(lines.size(), 2) << qPrintable(result.out);
    EXPECT_EQ(lines[0], uR"({"kept":0,"removed":1})"_qs);
    EXPECT_TRUE(lines[1].endsWith(uR"(","inDestination":true})"_qs)) << qPrintable(lines[1]);
    const QStringList rescued = QDir(qv::FileNameCodec::decode(downloads)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(rescued.size(), 1);
    const QString moved = qv::FileNameCodec::decode(downloads) + u'/' + rescued.first();
    ::chmod(qv::FileNameCodec::encode(QString(moved + u"/locked"_qs)).constData(), 0700);
    const QString secret = qv::FileNameCodec::decode(downloads) + u'/' + rescued.first() + u"/locked/secret.txt"_qs;
    EXPECT_TRUE(QFileInfo::exists(secret)) << qPrintable(secret);
    EXPECT_FALSE(QFileInfo::exists(qv::FileNameCodec::decode(location)));
}

}  // namespace
