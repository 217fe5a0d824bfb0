#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include "Common/WaitUntil.h"
#include "ExplorerApp/MetadataReader.h"
#include "ExplorerCore/NativePath.h"
#include "MetadataProbe/MetadataProbe.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QvTestPaths.h"

using qv::explorer::ContentClass;
using qv::explorer::Metadata;
using qv::explorer::MetadataValue;
using qv::explorerapp::MetadataReader;
using qv::metadataprobe::MetadataProbe;

namespace {

QString metadataFixture(const char* name)
{
    return (QV_TEST_DATA_DIR + QStringLiteral("/metadata/")) + QLatin1StringView(name);
}

MetadataReader::Options probeOptions(std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    MetadataReader::Options options;
    options.probe = METADATA_PROBE_PATH;
    options.limit = limit;
    return options;
}

// The values of a read whose probe could be started.
Metadata probed(const QString& path, ContentClass kind, const MetadataReader::Options& options = probeOptions())
{
    const MetadataReader::Answer answer = MetadataReader::read(path, kind, options);
    EXPECT_TRUE(answer) << answer.error().message().toStdString();
    return answer.value_or(Metadata());
}

std::optional<MetadataValue> valueOf(const Metadata& metadata, const char* key)
{
    const auto it = metadata.find(QLatin1StringView(key));
    return it == metadata.end() ? std::nullopt : std::optional(it->second);
}

// No child of this process is left, running or unreaped.
bool metadataNoChildLeft()
{
    return ::waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD;
}

// A WAV file: 8 kHz, 16-bit mono PCM, a tenth of a second, with a title and an artist.
QByteArray metadataWave()
{
    const auto le32 = [](quint32 v) {
        QByteArray b(4, '\0');
        qToLittleEndian(v, b.data());
        return b;
    };
    const auto le16 = [](quint16 v) {
        QByteArray b(2, '\0');
        qToLittleEndian(v, b.data());
        return b;
    };
    const auto info = [&](const char* id, const QByteArray& text) -> QByteArray {
        QByteArray value = text + '\0';
        if (value.size() % 2)
            value.append('\0');
        return QByteArray(id) + le32(quint32(text.size() + 1)) + value;
    };
    const QByteArray fmt =
        QByteArray("fmt ") + le32(16) + le16(1) + le16(1) + le32(8000) + le32(16000) + le16(2) + le16(16);
    const QByteArray list = QByteArray("INFO") + info("INAM", "Canção") + info("IART", "Quorvelle Band");
    const QByteArray listChunk = QByteArray("LIST") + le32(quint32(list.size())) + list;
    const QByteArray data = QByteArray("data") + le32(1600) + QByteArray(1600, '\0');
    const QByteArray body = QByteArray("WAVE") + fmt + listChunk + data;
    return QByteArray("RIFF") + le32(quint32(body.size())) + body;
}

void metadataWrite(const QByteArray& nativePath, const QByteArray& bytes, mode_t mode = 0644)
{
    FILE* f = std::fopen(nativePath.constData(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), f);
    std::fclose(f);
    ::chmod(nativePath.constData(), mode);
}

}  // namespace

TEST(MetadataReaderTest, ImagesOverFixtures)
{
    const QDateTime captured(QDate(2021, 7, 4), QTime(18, 30));
    const auto turned = probed(metadataFixture("turned.jpg"), ContentClass::image);
    EXPECT_EQ(valueOf(turned, "kMDItemPixelWidth"), MetadataValue(3000.0));
    EXPECT_EQ(valueOf(turned, "kMDItemPixelHeight"), MetadataValue(4000.0));
    EXPECT_EQ(valueOf(turned, "kMDItemOrientation"), MetadataValue(1.0));
    EXPECT_EQ(valueOf(turned, "kMDItemAcquisitionMake"), MetadataValue(u"Quorvelle Cam"_qs));
    EXPECT_EQ(valueOf(turned, "kMDItemAcquisitionModel"), MetadataValue(u"QC-1"_qs));
    EXPECT_EQ(valueOf(turned, "kMDItemBitsPerSample"), MetadataValue(8.0));
    EXPECT_EQ(valueOf(turned, "kMDItemContentCreationDate"),
              MetadataValue(qv::WallClock::time_point(std::chrono::milliseconds(captured.toMSecsSinceEpoch()))));

    // A relative path (as a command line gives it) is read from the working folder.
    const QString relative = QDir::current().relativeFilePath(metadataFixture("turned.jpg"));
    ASSERT_FALSE(relative.startsWith(u'/'));
    EXPECT_EQ(probed(relative, ContentClass::image), turned);

    const auto upright = probed(metadataFixture("upright.jpg"), ContentClass::image);
    EXPECT_EQ(valueOf(upright, "kMDItemPixelWidth"), MetadataValue(4000.0));
    EXPECT_EQ(valueOf(upright, "kMDItemPixelHeight"), MetadataValue(3000.0));
    EXPECT_EQ(valueOf(upright, "kMDItemOrientation"), MetadataValue(0.0));

    // A square picture has no orientation; a date written with dashes is no capture date.
    const auto square = probed(metadataFixture("dashes.jpg"), ContentClass::image);
    EXPECT_EQ(valueOf(square, "kMDItemPixelWidth"), MetadataValue(500.0));
    EXPECT_FALSE(valueOf(square, "kMDItemOrientation"));
    EXPECT_FALSE(valueOf(square, "kMDItemContentCreationDate"));
    EXPECT_TRUE(valueOf(square, "kMDItemAcquisitionMake"));

    // The profile's name wins over the colour model; without a profile the model shows.
    const auto profiled = probed(metadataFixture("profiled.png"), ContentClass::image);
    EXPECT_EQ(valueOf(profiled, "kMDItemProfileName"), MetadataValue(u"Quorvelle Test RGB"_qs));
    EXPECT_FALSE(valueOf(profiled, "kMDItemColorSpace"));
    EXPECT_EQ(valueOf(profiled, "kMDItemResolutionWidthDPI"), MetadataValue(72.0));
    const auto plain = probed(metadataFixture("plain.png"), ContentClass::image);
    EXPECT_EQ(valueOf(plain, "kMDItemColorSpace"), MetadataValue(u"RGB"_qs));
    EXPECT_FALSE(valueOf(plain, "kMDItemProfileName"));
    EXPECT_EQ(valueOf(plain, "kMDItemPixelWidth"), MetadataValue(6.0));
}

// Cut, corrupt and empty files and things that are no regular file give fewer keys or none, and nothing crashes.
TEST(MetadataReaderTest, DamagedFilesAndOddItemsGiveFewerKeys)
{
    QTemporaryDir dir;
    const QByteArray root = qv::explorer::native(dir.path());
    ASSERT_EQ(::mkfifo(QByteArray(root + "/movie.mp4").constData(), 0644), 0);
    ASSERT_EQ(::symlink("loop.jpg", QByteArray(root + "/loop.jpg").constData()), 0);
    const auto full = probed(metadataFixture("turned.jpg"), ContentClass::image);
    const struct {
        const char* what;
        QString path;
        ContentClass kind;
        qsizetype most;
    } rows[] = {
        {"cut", metadataFixture("cut.jpg"), ContentClass::image, qsizetype(full.size()) - 1},
        {"corrupt", metadataFixture("corrupt.png"), ContentClass::image, 0},
        {"empty with an image extension", metadataFixture("empty.jpg"), ContentClass::image, 0},
        {"a FIFO named like a movie", dir.path() + u"/movie.mp4"_qs, ContentClass::video, 0},
        {"a link loop", dir.path() + u"/loop.jpg"_qs, ContentClass::image, 0},
        {"a folder", dir.path(), ContentClass::image, 0},
        {"a document", metadataFixture("turned.jpg"), ContentClass::document, 0},
        {"other", metadataFixture("turned.jpg"), ContentClass::other, 0},
        {"an image read as video", metadataFixture("plain.png"), ContentClass::video, 4},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_LE(qsizetype(probed(row.path, row.kind).size()), row.most);
    }
    EXPECT_TRUE(metadataNoChildLeft());
}

TEST(MetadataReaderTest, AudioStreamsTagsAndOddNames)
{
    QTemporaryDir dir;
    const QString name =
        dir.path() + u'/' + qv::FileNameCodec::decode(QByteArrayView("can\xc3\xa7\xc3\xa3o\xff\nx.wav"));
    metadataWrite(qv::explorer::native(name), metadataWave());
    const auto song = probed(name, ContentClass::audio);
    EXPECT_EQ(valueOf(song, "kMDItemCodecs"), MetadataValue(QStringList{u"pcm_s16le"_qs}));
    EXPECT_EQ(valueOf(song, "kMDItemTotalBitRate"), MetadataValue(128000.0));
    EXPECT_EQ(valueOf(song, "kMDItemAudioSampleRate"), MetadataValue(8000.0));
    EXPECT_EQ(valueOf(song, "kMDItemAudioChannelCount"), MetadataValue(1.0));
    EXPECT_EQ(valueOf(song, "kMDItemDurationSeconds"), MetadataValue(0.1));
    EXPECT_EQ(valueOf(song, "kMDItemTitle"), MetadataValue(u"Canção"_qs));
    EXPECT_EQ(valueOf(song, "kMDItemAuthors"), MetadataValue(QStringList{u"Quorvelle Band"_qs}));

    // A cut file gives fewer keys.
    const QString cut = dir.path() + u"/cut.wav"_qs;
    metadataWrite(qv::explorer::native(cut), metadataWave().left(30));
    EXPECT_LT(probed(cut, ContentClass::audio).size(), song.size());
    // QTemporaryDir cannot remove a name that is no UTF-8.
    ::unlink(qv::explorer::native(name).constData());
}

TEST(MetadataReaderTest, TagsCodecsAndUris)
{
    using Tags = QList<QPair<QString, QString>>;
    const struct {
        Tags tags;
        QStringList authors;
    } rows[] = {
        {{{u"artist"_qs, u"A"_qs}, {u"author"_qs, u"B"_qs}}, {u"B"_qs}},
        {{{u"author"_qs, u"B"_qs}, {u"ARTIST"_qs, u"A"_qs}}, {u"A"_qs}},
        {{{u"artist"_qs, u"A"_qs}, {u"author"_qs, u"  "_qs}}, {u"A"_qs}},
        {{{u"composer"_qs, u"C"_qs}}, {}},
    };
    for (const auto& row : rows) {
        const QJsonObject tags = MetadataProbe::commonTags(row.tags);
        QStringList authors;
        for (const auto& v : tags.value(u"kMDItemAuthors"_qs).toArray())
            authors.append(v.toString());
        EXPECT_EQ(authors, row.authors);
    }

    const auto tag = [](const char(&c)[5]) {
        return quint32(uchar(c[0])) | quint32(uchar(c[1])) << 8 | quint32(uchar(c[2])) << 16
               | quint32(uchar(c[3])) << 24;
    };
    EXPECT_EQ(MetadataProbe::codecCode(tag("avc1"), u"h264"_qs), u"avc1"_qs);
    EXPECT_EQ(MetadataProbe::codecCode(tag("aac "), u"aac"_qs), u"aac"_qs);
    EXPECT_EQ(MetadataProbe::codecCode(0, u"pcm_s16le"_qs), u"pcm_s16le"_qs);
    EXPECT_EQ(MetadataProbe::codecCode(1, u"pcm_s16le"_qs), u"pcm_s16le"_qs);

    const QByteArray odd("/tmp/a b\n\xff%/\xc3\xa9");
    EXPECT_EQ(MetadataProbe::pathOfUri(MetadataProbe::uriOfPath(odd)), odd);
    for (const QString& bad :
         {u"/tmp/x"_qs, u"http://x/y"_qs, u"file://relative"_qs, u"file:///a%00b"_qs, u"file:///é"_qs})
        EXPECT_FALSE(MetadataProbe::pathOfUri(bad)) << bad.toStdString();

    EXPECT_EQ(MetadataProbe::exifDateMilliseconds(u"2021:07:04 18:30:00"_qs),
              QDateTime(QDate(2021, 7, 4), QTime(18, 30)).toMSecsSinceEpoch());
    for (const QString& bad : {u"2021-07-04 18:30:00"_qs, u"2021:13:04 18:30:00"_qs, u"2021:07:04"_qs, u""_qs})
        EXPECT_FALSE(MetadataProbe::exifDateMilliseconds(bad)) << bad.toStdString();
}

// Probe output is checked like any input from outside.
TEST(MetadataReaderTest, ProbeJsonIsCheckedKeyByKey)
{
    const Metadata metadata = MetadataReader::fromJson(
        R"({"kMDItemPixelWidth": "wide", "kMDItemPixelHeight": 30, "kMDItemTitle": 5, "kMDItemAlbum": "A",
            "kMDItemCodecs": ["avc1", 3], "kMDItemContentCreationDate": {"date": 1e300}, "kMDItemNowhere": 1,
            "kMDItemAuthors": "one"})");
    const Metadata expected{{u"kMDItemPixelHeight"_qs, 30.0},
                            {u"kMDItemAlbum"_qs, u"A"_qs},
                            {u"kMDItemCodecs"_qs, QStringList{u"avc1"_qs}}};
    EXPECT_EQ(metadata, expected);
    EXPECT_TRUE(MetadataReader::fromJson("{\"kMDItemPixelWidth\": ").empty());
    EXPECT_TRUE(MetadataReader::fromJson("[1, 2]").empty());
}

// A probe that hangs, crashes, floods its output or fails gives nothing, is never waited for past the limit, and
// leaves no child behind.
TEST(MetadataReaderTest, HangingCrashingAndFailingProbesGiveNothing)
{
    QTemporaryDir dir;
    const struct {
        const char* name;
        QByteArray script;
    } probes[] = {
        {"hangs", "#!/bin/sh\nexec sleep 60\n"},
        {"crashes", "#!/bin/sh\nkill -SEGV $$\n"},
        {"floods", "#!/bin/sh\nexec yes\n"},
        {"fails", "#!/bin/sh\necho '{\"kMDItemPixelWidth\": 1}'\nexit 3\n"},
    };
    for (const auto& probe : probes) {
        SCOPED_TRACE(probe.name);
        const QString path = dir.path() + u'/' + QString::fromLatin1(probe.name);
        metadataWrite(qv::explorer::native(path), probe.script, 0755);
        MetadataReader::Options options = probeOptions(std::chrono::milliseconds(300));
        options.probe = path;
        EXPECT_TRUE(probed(metadataFixture("turned.jpg"), ContentClass::image, options).empty());
        EXPECT_TRUE(metadataNoChildLeft());
    }
    // The limit is measured on the injected clock: one that runs a second ahead at every look ends a hanging probe
    // at the default limit of eight seconds after a few looks.
    MetadataReader::Options clocked;
    clocked.probe = dir.path() + u"/hangs"_qs;
    auto ticks = std::make_shared<int>(0);
    clocked.now = [ticks] { return qv::SteadyClock::time_point(std::chrono::seconds(++*ticks)); };
    EXPECT_TRUE(probed(metadataFixture("turned.jpg"), ContentClass::image, clocked).empty());
    EXPECT_LE(*ticks, 12);
    EXPECT_TRUE(metadataNoChildLeft());
}

// A probe that cannot be started is an error naming it, never an empty answer; an item that needs no probe reads
// without one. Run from the build tree, the probe is found where the build put it.
TEST(MetadataReaderTest, AProbeThatCannotBeStartedIsAnErrorAndTheBuildTreeOneIsFound)
{
    QTemporaryDir dir;
    const QString idle = dir.path() + u"/is not executable"_qs;
    metadataWrite(qv::explorer::native(idle), "#!/bin/sh\necho '{}'\n", 0644);
    const struct {
        const char* what;
        QString probe;
        int code;
    } rows[] = {
        {"missing", dir.path() + u"/nowhere"_qs, ENOENT},
        {"not executable", idle, EACCES},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        MetadataReader::Options options = probeOptions();
        options.probe = row.probe;
        const MetadataReader::Answer answer =
            MetadataReader::read(metadataFixture("turned.jpg"), ContentClass::image, options);
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error(), (MetadataReader::ProbeUnavailable{row.probe, row.code}));
        EXPECT_TRUE(answer.error().message().contains(row.probe)) << answer.error().message().toStdString();
        EXPECT_TRUE(probed(metadataFixture("turned.jpg"), ContentClass::document, options).empty());
        EXPECT_TRUE(metadataNoChildLeft());
    }

    ASSERT_TRUE(qEnvironmentVariableIsEmpty("QV_METADATA_PROBE"));
    const QString found = MetadataReader::defaultProbe();
    EXPECT_EQ(QFileInfo(found).canonicalFilePath(), QFileInfo(METADATA_PROBE_PATH).canonicalFilePath())
        << found.toStdString();
    EXPECT_EQ(valueOf(probed(metadataFixture("turned.jpg"), ContentClass::image, MetadataReader::Options{}),
                      "kMDItemPixelWidth"),
              MetadataValue(3000.0));
}

// The window's form: the reading runs on the I/O pool, and dropping the job ends a probe that still runs.
TEST(MetadataReaderTest, PoolJobAnswersAndItsDropEndsTheProbe)
{
    auto job = MetadataReader::start(metadataFixture("upright.jpg"), ContentClass::image, probeOptions());
    QFuture<MetadataReader::Answer> answer = job.future();
    ASSERT_TRUE(qv::test::waitUntil([&] { return answer.isFinished(); }));
    ASSERT_TRUE(answer.result());
    EXPECT_EQ(valueOf(*answer.result(), "kMDItemPixelWidth"), MetadataValue(4000.0));

    QTemporaryDir dir;
    const QString hangs = dir.path() + u"/hangs"_qs;
    metadataWrite(qv::explorer::native(hangs), "#!/bin/sh\nexec sleep 60\n", 0755);
    MetadataReader::Options options = probeOptions(std::chrono::minutes(5));
    options.probe = hangs;
    QFuture<MetadataReader::Answer> stopped;
    {
        auto hanging = MetadataReader::start(metadataFixture("upright.jpg"), ContentClass::image, options);
        stopped = hanging.future();
        // The probe has started once a child of this process exists.
        ASSERT_TRUE(qv::test::waitUntil([] { return ::waitpid(-1, nullptr, WNOHANG) == 0; }));
    }
    ASSERT_TRUE(qv::test::waitUntil([&] { return stopped.isFinished(); }));
    EXPECT_TRUE(stopped.result().value_or(Metadata{{u"unread"_qs, 0.0}}).empty());
    EXPECT_TRUE(metadataNoChildLeft());
}
