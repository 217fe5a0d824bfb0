// The texts about an item, its Details lines, flags and shortcuts, in English and Brazilian Portuguese where the
// words depend on the language.
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <random>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "ExplorerCore/ByteCountText.h"
#include "ExplorerCore/ContentClass.h"
#include "ExplorerCore/DisplayName.h"
#include "ExplorerCore/FileMetadata.h"
#include "ExplorerCore/ItemFlags.h"
#include "ExplorerCore/ItemTooltip.h"
#include "ExplorerCore/KindText.h"
#include "ExplorerCore/OperationError.h"
#include "ExplorerCore/PlatformPaths.h"
#include "ExplorerCore/Shortcut.h"
#include "ExplorerTestSupport.h"
#include "OffGuiThread.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QvTestPaths.h"
#include "RawTree.h"

using namespace qv::explorer;

namespace {

using qv::explorer::test::s;

/// The language of the texts for one scope.
class Language {
public:
    explicit Language(const char* tag) : m_previous(qv::L::applicationLanguages())
    {
        qv::L::setApplicationLanguages({s(tag)});
    }
    ~Language() { qv::L::setApplicationLanguages(m_previous); }

private:
    QStringList m_previous;
};

FileEntry entry(const char* path, bool directory = false)
{
    FileEntry e;
    e.id = s(path);
    e.name = e.id.mid(e.id.lastIndexOf(u'/') + 1);
    e.displayName = e.name;
    e.isDirectory = directory;
    return e;
}

TEST(DisplayNameTest, ShownNamesAndCleanedTexts)
{
    FileEntry app = entry("/Applications/Mail.app", true);
    app.isPackage = true;
    FileEntry desktop = entry("/home/u/Desktop", true);
    desktop.displayName = s("Mesa");
    struct Case {
        FileEntry entry;
        bool showsExtensions;
        const char* shown;
    };
    for (const Case& c : {Case{entry("/a/archive.tar.gz"), false, "archive.tar"},
                          Case{entry("/a/archive.tar.gz"), true, "archive.tar.gz"}, Case{app, false, "Mail"},
                          Case{desktop, false, "Mesa"}, Case{desktop, true, "Mesa"},
                          Case{entry("/home/u/.profile"), false, ".profile"}})
        EXPECT_EQ(DisplayName::text(c.entry, c.showsExtensions), s(c.shown)) << c.shown;

    struct Clean {
        QString text;
        int limit;
        QString want;
    };
    const QString accented = QString(s("e\u0301")).repeated(6);
    for (const Clean& c : {Clean{s("na\nme\u200D.txt"), 120, s("name.txt")},
                           Clean{s("tab\there\u2028\u0085\u00AD\uFEFF!"), 120, s("tabhere!")},
                           Clean{s("abcdefgh"), 5, s("abcd\u2026")}, Clean{s("abcdefgh"), 8, s("abcdefgh")},
                           Clean{s("abcdefgh"), 1, s("abcdefgh")}, Clean{s("abcdefgh"), -3, s("abcdefgh")},
                           Clean{accented, 3, QString(s("e\u0301")).repeated(2) + QChar(0x2026)}})
        EXPECT_EQ(DisplayName::sanitized(c.text, c.limit), c.want) << qPrintable(c.text);

    // What a view draws keeps every character in its place, on one line.
    struct OneLine {
        QString name;
        QString drawn;
    };
    for (const OneLine& c : {OneLine{s("linha\ndois.txt"), s("linha\u240Adois.txt")},
                             OneLine{s("a\tb\rc\x1B\x7F"), s("a\u2409b\u240Dc\u241B\u2421")},
                             OneLine{s("x\u2028y\u2029z\u0085"), s("x\u2424y\u2424z\u2424")},
                             OneLine{s("relat\u00F3rio \u2400 \U0001F600"), s("relat\u00F3rio \u2400 \U0001F600")}})
        EXPECT_EQ(DisplayName::onOneLine(c.name), c.drawn) << qPrintable(c.drawn);
}

TEST(KindTextTest, WordsDescriptionsAndCapitals)
{
    struct Capital {
        const char* text;
        const char* locale;
        const char* want;
    };
    for (const Capital& c : {Capital{"pasta", "pt_BR", "Pasta"}, Capital{"istanbul", "tr_TR", "İstanbul"},
                             Capital{"istanbul", "en_US", "Istanbul"}, Capital{"ßtraße", "de_DE", "SStraße"},
                             Capital{"e\u0301cole", "fr_FR", "E\u0301cole"}, Capital{"", "en_US", ""},
                             Capital{"9 lives", "en_US", "9 lives"}})
        EXPECT_EQ(KindText::capitalizingFirstLetter(s(c.text), QLocale(s(c.locale))), s(c.want)) << c.text;

    FileEntry pdf = entry("/a/report.pdf");
    pdf.contentType = s("application/pdf");
    FileEntry alias = pdf;
    alias.isAlias = true;
    FileEntry bareAlias = entry("/a/link");
    bareAlias.isAlias = true;
    FileEntry unknown = entry("/a/blob");
    unknown.contentType = s("application/x-no-such-type");
    const QString pdfDescription = *KindText::systemDescription(pdf.contentType, false);
    EXPECT_FALSE(pdfDescription.trimmed().isEmpty());
    for (const char* language : {"en", "pt-BR"}) {
        SCOPED_TRACE(language);
        const Language scope(language);
        const KindText::Labels labels;
        const bool english = language[0] == 'e';
        EXPECT_EQ(labels.folder, s(english ? "Folder" : "Pasta"));
        EXPECT_EQ(KindText::text(entry("/a/Docs", true), QLocale(), labels), labels.folder);
        EXPECT_EQ(KindText::text(alias, QLocale(), labels),
                  KindText::capitalizingFirstLetter(pdfDescription, QLocale()));
        EXPECT_EQ(KindText::text(bareAlias, QLocale(), labels), s(english ? "Shortcut" : "Atalho"));
        EXPECT_EQ(KindText::text(unknown, QLocale(), labels), s(english ? "File" : "Arquivo"));
    }
}

TEST(ByteCountTextTest, DecimalUnitsAtTheFormattersPrecision)
{
    const Language scope("en");
    struct Case {
        qint64 bytes;
        const char* locale;
        const char* want;
    };
    for (const Case& c :
         {Case{0, "en_US", "Zero bytes"}, Case{1, "en_US", "1 byte"}, Case{999, "en_US", "999 bytes"},
          Case{1500, "en_US", "2 KB"}, Case{999'999, "en_US", "1.0 MB"}, Case{1'234'567, "en_US", "1.2 MB"},
          Case{1'234'567, "pt_BR", "1,2 MB"}, Case{123'456'789'012, "en_US", "123 GB"}})
        EXPECT_EQ(ByteCountText::text(c.bytes, QLocale(s(c.locale))), s(c.want)) << c.bytes;
}

TEST(ItemTooltipTest, LinesInOrderAndOnlyWhereKnown)
{
    const auto when = *qv::fromReferenceSeconds(732'196'800);  // 2024-03-15 12:00 UTC
    FileEntry folder = entry("/a/Docs", true);
    folder.size = 4096;
    FileEntry link = entry("/a/notes.txt");
    link.isSymbolicLink = true;
    link.contentType = s("application/x-no-such-type");
    link.size = 0;
    FileEntry trashed = entry("/media/u/Backup/.Trash-1000/files/a.jpg");
    trashed.tags = QStringList{s("red"), s("work")};
    FileEntry deeper = entry("/media/u/Backup/.Trash-1000/files/Photos/a.jpg");
    FileEntry dated = entry("/a/b");
    dated.modified = when;
    struct Case {
        const char* language;
        const char* locale;
        FileEntry entry;
        QString want;
    };
    const std::vector<Case> cases{
        {"en", "en_US", folder, s("Kind: Folder")},
        {"pt-BR", "pt_BR", folder, s("Tipo: Pasta")},
        {"en", "en_US", link, s("Symbolic link\nSize: Zero bytes")},
        {"pt-BR", "pt_BR", link, s("Link simbólico\nTamanho: Zero byte")},
        {"en", "en_US", trashed, s("Volume: Backup\nTags: red, work")},
        {"en", "en_US", deeper, QString()},
        {"en", "en_US", entry("/a/plain"), QString()},
        {"en", "en_US", dated, s("Modified: ") + ItemTooltip::dateText(when, QLocale(s("en_US")))},
        {"pt-BR", "pt_BR", dated, s("Modificado: ") + ItemTooltip::dateText(when, QLocale(s("pt_BR")))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.entry.id + u' ' + QString::fromLatin1(c.language)));
        const Language scope(c.language);
        EXPECT_EQ(ItemTooltip::text(c.entry, QLocale(s(c.locale))), c.want);
    }
    EXPECT_TRUE(ItemTooltip::dateText(when, QLocale(s("en_US"))).contains(u"Mar"));
    EXPECT_TRUE(ItemTooltip::dateText(when, QLocale(s("pt_BR"))).contains(u"mar"));

    FileEntry pdf = entry("/a/report.pdf");
    pdf.contentType = s("application/pdf");
    pdf.isSymbolicLink = true;
    const Language scope("en");
    const QStringList lines = ItemTooltip::text(pdf, QLocale(s("en_US"))).split(u'\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(u"Kind: "));
    EXPECT_EQ(lines[1], s("Symbolic link"));
}

TEST(ContentClassTest, ClassesFollowTheMimeTree)
{
    struct Case {
        std::optional<QString> type;
        ContentClass want;
    };
    for (const Case& c :
         {Case{std::nullopt, ContentClass::other}, Case{s("application/x-nothing"), ContentClass::other},
          Case{s("image/png"), ContentClass::image}, Case{s("video/mp4"), ContentClass::video},
          Case{s("audio/flac"), ContentClass::audio}, Case{s("application/pdf"), ContentClass::document},
          Case{s("text/x-csrc"), ContentClass::document}, Case{s("text/plain"), ContentClass::document},
          Case{s("application/vnd.oasis.opendocument.spreadsheet"), ContentClass::document},
          Case{s("application/vnd.ms-powerpoint"), ContentClass::document},
          Case{s("application/zip"), ContentClass::other}})
        EXPECT_EQ(contentClassOf(c.type), c.want) << qPrintable(c.type.value_or(s("none")));
}

QString translated(const QString& key)
{
    return u'<' + key + u'>';
}

QStringList rendered(const QList<MetadataLine>& lines)
{
    QStringList out;
    for (const MetadataLine& l : lines)
        out << l.labelKey.mid(17) + u'=' + l.value;
    return out;
}

TEST(FileMetadataTest, DetailsLinesByClass)
{
    const auto date = *qv::fromReferenceSeconds(732'196'800);
    struct Case {
        const char* name;
        Metadata metadata;
        ContentClass kind;
        const char* locale;
        QStringList want;
    };
    using K = std::map<QString, MetadataValue>;
    const auto k = [](const char* key) { return QString::fromLatin1(key); };
    namespace M = MetadataKey;
    const std::vector<Case> cases{
        {"photo",
         K{{k(M::pixelWidth), 4032.0}, {k(M::pixelHeight), 3024.0}},
         ContentClass::image,
         "en_US",
         {s("dimensions=4,032 × 3,024"), s("orientation=<explorer.details.landscape>")}},
        {"photo in Portuguese",
         K{{k(M::pixelWidth), 4032.0}, {k(M::pixelHeight), 3024.0}},
         ContentClass::image,
         "pt_BR",
         {s("dimensions=4.032 × 3.024"), s("orientation=<explorer.details.landscape>")}},
        {"resolutions",
         K{{k(M::resolutionWidthDPI), 300.0}, {k(M::resolutionHeightDPI), 150.0}, {k(M::orientation), 1.0}},
         ContentClass::image,
         "en_US",
         {s("dpi=300 × 150 dpi"), s("orientation=<explorer.details.portrait>")}},
        {"equal resolutions",
         K{{k(M::resolutionWidthDPI), 300.0}, {k(M::resolutionHeightDPI), 300.0}},
         ContentClass::image,
         "en_US",
         {s("dpi=300 dpi")}},
        {"vertical resolution alone",
         K{{k(M::resolutionHeightDPI), 96.0}},
         ContentClass::image,
         "en_US",
         {s("dpi=96 dpi")}},
        {"zero horizontal resolution",
         K{{k(M::resolutionWidthDPI), 0.0}, {k(M::resolutionHeightDPI), 96.0}},
         ContentClass::image,
         "en_US",
         {}},
        {"camera repeating the make",
         K{{k(M::acquisitionMake), s(" Canon\t")}, {k(M::acquisitionModel), s("Canon EOS R5")}},
         ContentClass::image,
         "en_US",
         {s("camera=Canon EOS R5")}},
        {"camera not repeating the whole make",
         K{{k(M::acquisitionMake), s("NIKON CORPORATION")}, {k(M::acquisitionModel), s("NIKON D850")}},
         ContentClass::image,
         "en_US",
         {s("camera=NIKON CORPORATION NIKON D850")}},
        {"colour space without a profile, bit depth",
         K{{k(M::colorSpace), s("RGB")}, {k(M::bitsPerSample), 8.0}, {k(M::profileName), 3.0}},
         ContentClass::image,
         "en_US",
         {s("colorProfile=RGB"), s("bitDepth=8")}},
        {"durations and rates",
         K{{k(M::durationSeconds), 59.5},
           {k(M::totalBitRate), 1'000'000.0},
           {k(M::audioSampleRate), 44100.0},
           {k(M::audioChannelCount), 2.0},
           {k(M::recordingYear), 2024.9},
           {k(M::authors), QStringList{s("A"), s("B")}}},
         ContentClass::audio,
         "en_US",
         {s("duration=1:00"), s("bitRate=1 Mbps"), s("sampleRate=44.1 kHz"), s("channels=2"), s("artist=A, B"),
          s("year=2024")}},
        {"rates in Portuguese",
         K{{k(M::totalBitRate), 2'500'000.0}, {k(M::audioSampleRate), 44100.0}},
         ContentClass::audio,
         "pt_BR",
         {s("bitRate=2,5 Mbps"), s("sampleRate=44,1 kHz")}},
        {"just below an hour",
         K{{k(M::durationSeconds), 3599.4}, {k(M::audioBitRate), 999'499.0}},
         ContentClass::audio,
         "en_US",
         {s("duration=59:59"), s("bitRate=999 kbps")}},
        {"an hour",
         K{{k(M::durationSeconds), 3600.0}, {k(M::audioBitRate), 999'500.0}},
         ContentClass::video,
         "en_US",
         {s("duration=1:00:00"), s("bitRate=1,000 kbps")}},
        {"negative rates and counts from a damaged file",
         K{{k(M::audioBitRate), -400.0},
           {k(M::audioSampleRate), -44100.0},
           {k(M::audioChannelCount), -2.0},
           {k(M::audioTrackNumber), -1.0}},
         ContentClass::audio,
         "en_US",
         {}},
        {"a total rate of the wrong case",
         K{{k(M::totalBitRate), s("fast")}, {k(M::audioBitRate), 128'000.0}},
         ContentClass::video,
         "en_US",
         {}},
        {"video dimensions and codecs",
         K{{k(M::codecs), s("H.264")},
           {k(M::pixelWidth), 1920.0},
           {k(M::pixelHeight), 1080.0},
           {k(M::durationSeconds), 3725.0}},
         ContentClass::video,
         "en_US",
         {s("duration=1:02:05"), s("codecs=H.264"), s("dimensions=1,920 × 1,080")}},
        {"document with authors only",
         K{{k(M::authors), s("Ana")}, {k(M::numberOfPages), s("12")}},
         ContentClass::document,
         "en_US",
         {s("authors=Ana")}},
        {"document",
         K{{k(M::title), s("Plan")}, {k(M::numberOfPages), 1234.0}, {k(M::keywords), QStringList{s("x"), s("y")}}},
         ContentClass::document,
         "pt_BR",
         {s("title=Plan"), s("pages=1.234"), s("keywords=x, y")}},
        {"other", K{{k(M::title), s("Plan")}}, ContentClass::other, "en_US", {}},
        {"capture date",
         K{{k(M::contentCreationDate), date}, {k(M::pixelWidth), 10.0}, {k(M::pixelHeight), 10.0}},
         ContentClass::image,
         "en_US",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList got = rendered(FileMetadata::lines(c.metadata, c.kind, QLocale(s(c.locale)), translated));
        if (QString::fromLatin1(c.name) == u"capture date") {
            ASSERT_EQ(got.size(), 2);
            EXPECT_EQ(got[0], s("dimensions=10 × 10"));
            EXPECT_TRUE(got[1].startsWith(u"captureDate=") && got[1].contains(u"2024")) << qPrintable(got[1]);
        } else {
            EXPECT_EQ(got, c.want);
        }
    }
}

TEST(FileMetadataTest, MalformedValuesNeverStopTheProgram)
{
    const std::array keys{
        MetadataKey::pixelWidth,          MetadataKey::pixelHeight,      MetadataKey::resolutionWidthDPI,
        MetadataKey::resolutionHeightDPI, MetadataKey::orientation,      MetadataKey::durationSeconds,
        MetadataKey::totalBitRate,        MetadataKey::audioBitRate,     MetadataKey::audioSampleRate,
        MetadataKey::audioChannelCount,   MetadataKey::audioTrackNumber, MetadataKey::recordingYear,
        MetadataKey::numberOfPages,       MetadataKey::bitsPerSample,    MetadataKey::acquisitionMake,
        MetadataKey::acquisitionModel,    MetadataKey::authors,          MetadataKey::contentCreationDate};
    const std::array<double, 12> numbers{std::numeric_limits<double>::quiet_NaN(),
                                         std::numeric_limits<double>::infinity(),
                                         -std::numeric_limits<double>::infinity(),
                                         1e300,
                                         -1e300,
                                         9223372036854775808.0,
                                         -9223372036854775808.0,
                                         -0.0,
                                         -3599.5,
                                         0.5,
                                         std::numeric_limits<double>::denorm_min(),
                                         std::numeric_limits<double>::max()};
    std::mt19937 random(20240315);
    for (int round = 0; round < 2000; ++round) {
        Metadata metadata;
        for (const char* key : keys) {
            switch (random() % 5) {
            case 0:
                break;
            case 1:
                metadata.emplace(QString::fromLatin1(key), numbers[random() % numbers.size()]);
                break;
            case 2:
                metadata.emplace(QString::fromLatin1(key), QString(int(random() % 4), QChar(u' ')) + s("x\u0301"));
                break;
            case 3:
                metadata.emplace(QString::fromLatin1(key), QStringList(int(random() % 3), s("")));
                break;
            default:
                metadata.emplace(QString::fromLatin1(key),
                                 qv::WallClock::time_point(qv::WallClock::duration(qint64(random()) << 20)));
            }
        }
        for (const ContentClass kind :
             {ContentClass::image, ContentClass::audio, ContentClass::video, ContentClass::document})
            for (const MetadataLine& line : FileMetadata::lines(metadata, kind, QLocale(s("pt_BR")), translated))
                EXPECT_FALSE(line.value.isEmpty()) << qPrintable(line.labelKey);
    }
}

using qv::explorer::test::native;

TEST(ItemFlagsTest, HidingGoesThroughTheFoldersHiddenFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    for (const char* name : {"a.txt", "b.txt", ".dot"}) {
        QFile f(root + u'/' + s(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QFile hidden(root + s("/.hidden"));
    ASSERT_TRUE(hidden.open(QIODevice::WriteOnly));
    hidden.write("other\n");
    hidden.close();
    ASSERT_EQ(::chmod(native(hidden.fileName()).constData(), 0640), 0);
    const auto contents = [&] {
        QFile f(hidden.fileName());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    };
    struct Step {
        const char* name;
        bool hide;
        bool succeeds;
        QByteArray file;
    };
    for (const Step& step :
         {Step{"a.txt", true, true, "other\na.txt\n"}, Step{"a.txt", true, true, "other\na.txt\n"},
          Step{"b.txt", true, true, "other\na.txt\nb.txt\n"}, Step{"a.txt", false, true, "other\nb.txt\n"},
          Step{"a.txt", false, true, "other\nb.txt\n"}, Step{".dot", false, false, "other\nb.txt\n"},
          Step{".dot", true, true, "other\nb.txt\n"}, Step{"missing", true, false, "other\nb.txt\n"}}) {
        SCOPED_TRACE(std::string(step.name) + (step.hide ? " hidden" : " shown"));
        const QString path = root + u'/' + s(step.name);
        EXPECT_EQ(ItemFlags::setHidden(step.hide, path).has_value(), step.succeeds);
        EXPECT_EQ(contents(), step.file);
        if (step.succeeds) {
            EXPECT_EQ(ItemFlags::read(path)->isHidden, step.hide || step.name[0] == '.');
        }
    }
    struct stat st {};
    ASSERT_EQ(::stat(native(hidden.fileName()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << "the rewrite keeps the file's mode";
    const auto flags = ItemFlags::read(root + s("/b.txt"));
    ASSERT_TRUE(flags);
    EXPECT_TRUE(flags->accessed.has_value());
    EXPECT_EQ(ItemFlags::read(root + s("/nothing")).error().code, ENOENT);
}

TEST(ItemFlagsTest, ANameWithALineFeedIsNotHiddenAndAFolderThatIsNotUtf8KeepsItsHiddenList)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The folder's own name is Latin-1; its .hidden already lists two names.
    const QByteArray folder = qv::FileNameCodec::encode(dir.path()) + "/old\xe9";
    ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
    const auto put = [&](const QByteArray& name, const QByteArray& bytes) {
        const int fd = ::open(QByteArray(folder + '/' + name).constData(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
        ::close(fd);
    };
    put(".hidden", "new\nkept.txt\n");
    for (const QByteArray name : {"new", "line.txt", "new\nline.txt", "kept.txt", "more.txt"})
        put(name, {});
    const auto hiddenFile = [&] {
        QByteArray bytes(4096, '\0');
        const int fd = ::open(QByteArray(folder + "/.hidden").constData(), O_RDONLY);
        const ssize_t n = fd >= 0 ? ::read(fd, bytes.data(), size_t(bytes.size())) : -1;
        if (fd >= 0)
            ::close(fd);
        return n < 0 ? QByteArray("<missing>") : bytes.left(n);
    };
    const QString text = qv::FileNameCodec::decode(folder);

    EXPECT_TRUE(ItemFlags::read(text + s("/kept.txt"))->isHidden) << "read through the folder's bytes";
    const auto refused = ItemFlags::setHidden(true, text + s("/new\nline.txt"));
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().code, EINVAL);
    EXPECT_FALSE(refused.error().message.isEmpty());
    EXPECT_EQ(hiddenFile(), QByteArray("new\nkept.txt\n"));
    EXPECT_FALSE(ItemFlags::read(text + s("/new\nline.txt"))->isHidden);
    EXPECT_FALSE(ItemFlags::read(text + s("/line.txt"))->isHidden);
    EXPECT_TRUE(ItemFlags::setHidden(false, text + s("/new\nline.txt")).has_value()) << "never listed: shown";

    ASSERT_TRUE(ItemFlags::setHidden(true, text + s("/more.txt")).has_value());
    EXPECT_EQ(hiddenFile(), QByteArray("new\nkept.txt\nmore.txt\n"));
    ASSERT_TRUE(ItemFlags::setHidden(false, text + s("/new")).has_value());
    EXPECT_EQ(hiddenFile(), QByteArray("kept.txt\nmore.txt\n"));
    qv::explorer::test::removeRawTree(folder);
}

TEST(ItemFlagsTest, LockingNeedsTheCapabilityAndReadsBack)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can make a file immutable, and test that nobody cannot";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(::chmod(native(dir.path()).constData(), 0755), 0);
    const QString path = dir.path() + s("/file");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_EQ(::chown(native(path).constData(), 65534, 65534), 0);
    const auto locked = ItemFlags::setLocked(true, path);
    if (!locked && locked.error().code == EOPNOTSUPP)
        GTEST_SKIP() << "the temporary folder's file system keeps no immutable flag";
    ASSERT_TRUE(locked);
    const auto unlock = qScopeGuard([&] { (void)ItemFlags::setLocked(false, path); });
    EXPECT_TRUE(ItemFlags::read(path)->isLocked);
    ASSERT_TRUE(ItemFlags::setLocked(false, path));
    EXPECT_FALSE(ItemFlags::read(path)->isLocked);

    // As nobody, who owns the file but lacks the capability: the platform's error, nothing changed.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0
            || ::setresuid(65534, 65534, 65534) != 0)
            ::_exit(100);
        const auto result = ItemFlags::setLocked(true, path);
        ::_exit(result ? 0 : int(std::min<qint64>(result.error().code, 99)));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), EPERM);
    EXPECT_FALSE(ItemFlags::read(path)->isLocked);
}

TEST(ShortcutTest, TargetsNamesLinksAndResolution)
{
    const PlatformPaths paths(PlatformPaths::Folders{s("/home/u"), s("/home/u/.local/share"), std::nullopt,
                                                     std::nullopt, s("u"), std::nullopt});
    const QStringList mounts{s("/"), s("/srv/data")};
    struct Target {
        const char* text;
        std::optional<Shortcut::TargetError> want;
    };
    for (const Target& t :
         {Target{"", Shortcut::TargetError::empty}, Target{"   ", Shortcut::TargetError::empty},
          Target{"/", Shortcut::TargetError::volumeRoot}, Target{"/media/u/Backup", Shortcut::TargetError::volumeRoot},
          Target{"/media/u/Backup/", Shortcut::TargetError::volumeRoot},
          Target{"/srv/data", Shortcut::TargetError::volumeRoot}, Target{"/media/u/Backup/Photos", std::nullopt},
          Target{"/media/u", std::nullopt}, Target{"~", std::nullopt}, Target{"..", std::nullopt}})
        EXPECT_EQ(Shortcut::targetError(s(t.text), s("/home/u/x"), s("/home/u"), paths, mounts), t.want) << t.text;

    struct Name {
        const char* item;
        bool directory;
        QSet<QString> existing;
        const char* want;
    };
    for (const Name& n :
         {Name{"Report.pdf", false, {}, "Report - Shortcut"},
          Name{"Report.pdf", false, {s("Report - Shortcut")}, "Report - Shortcut (2)"},
          Name{"archive.tar.gz", false, {}, "archive.tar - Shortcut"},
          Name{".profile", false, {}, ".profile - Shortcut"}, Name{"my.folder", true, {}, "my.folder - Shortcut"},
          Name{"my.folder", true, {s("my.folder - Shortcut")}, "my (2).folder - Shortcut"}})
        EXPECT_EQ(Shortcut::name(s(n.item), n.directory, s("Shortcut"), n.existing), s(n.want)) << n.item;

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    ASSERT_TRUE(QDir(root).mkpath(s("Docs")));
    {
        QFile f(root + s("/Report.pdf"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const auto first = Shortcut::create(root + s("/Report.pdf"), s("Atalho"));
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, root + s("/Report - Atalho"));
    const auto second = Shortcut::create(root + s("/Report.pdf"), root, s("Atalho"));
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, root + s("/Report - Atalho (2)"));
    const auto folderLink = Shortcut::create(root + s("/Docs/"), root + s("/Docs"), s("Atalho"));
    ASSERT_TRUE(folderLink);
    EXPECT_EQ(*folderLink, root + s("/Docs/Docs - Atalho"));
    EXPECT_EQ(mapped(Shortcut::create(root + s("/gone"), root, s("Atalho")).error()),
              OperationError::sourceDisappeared);

    ASSERT_EQ(::symlink("nowhere", native(root + s("/dangling")).constData()), 0);
    ASSERT_EQ(::symlink("Report - Atalho", native(root + s("/chain")).constData()), 0);
    using R = Shortcut::ResolvedAlias;
    struct Resolve {
        const char* path;
        std::optional<R> want;
    };
    const QString real = QDir(root).canonicalPath();
    for (const Resolve& r : {Resolve{"/Report - Atalho", R(Shortcut::File{real + s("/Report.pdf")})},
                             Resolve{"/chain", R(Shortcut::File{real + s("/Report.pdf")})},
                             Resolve{"/Docs/Docs - Atalho", R(Shortcut::Folder{real + s("/Docs")})},
                             Resolve{"/Report.pdf", R(Shortcut::File{root + s("/Report.pdf")})},
                             Resolve{"/Docs", R(Shortcut::Folder{root + s("/Docs")})},
                             Resolve{"/dangling", std::nullopt}, Resolve{"/missing", std::nullopt}}) {
        const auto got = Shortcut::resolve(root + s(r.path));
        if (r.want)
            EXPECT_EQ(got, *r.want) << r.path;
        else
            EXPECT_EQ(got.error(), Shortcut::ResolveError::broken) << r.path;
    }
}

TEST(ItemTextsQvctlTest, VerbsPrintTheTexts)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        QFile f(dir.path() + s("/notes.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("hello");
    }
    struct Case {
        QStringList args;
        QString out;
    };
    const std::vector<Case> cases{
        {{s("sanitize"), s("a\u200Db\ncdefgh"), s("5")}, s("abcd\u2026")},
        {{s("capitalize"), s("istanbul"), s("tr_TR")}, s("İstanbul")},
        {{s("content-class"), s("video/mp4")}, s("video")},
        {{s("details"), s(R"({"kMDItemDurationSeconds":75,"kMDItemAudioSampleRate":44100})"), s("audio"), s("pt_BR")},
         s(R"([{"label":"explorer.details.duration","value":"1:15"},)"
           R"({"label":"explorer.details.sampleRate","value":"44,1 kHz"}])")},
        {{s("shortcut"), s("target-error"), s("  "), s("/"), s("/root")}, s("empty")},
        {{s("describe"), dir.path() + s("/notes.txt"), s("--locale"), s("pt_BR"), s("--hide-extensions")}, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.args.join(u' ')));
        QProcess p;
        p.start(QVCTL_PATH, QStringList{s("explorer")} + c.args);
        ASSERT_TRUE(p.waitForFinished(60'000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        EXPECT_EQ(p.exitCode(), 0);
        if (!c.out.isEmpty()) {
            EXPECT_EQ(out, c.out);
        } else {
            EXPECT_TRUE(out.contains(u"\"name\":\"notes\"")) << qPrintable(out);
            EXPECT_TRUE(out.contains(u"Tamanho: 5 bytes")) << qPrintable(out);
        }
    }
}

}  // namespace
