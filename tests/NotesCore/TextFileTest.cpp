#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QTemporaryDir>

#include "NotesCore/EncodingDetector.h"
#include "NotesCore/LineIndex.h"
#include "NotesCore/NotesRecentFiles.h"
#include "NotesCore/TextFile.h"
#include "NotesCore/TextFileTypes.h"
#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/Foundation/Windows1252.h"

using namespace qv;
using namespace qv::notes;

namespace {

class TextFileTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString write(const QString& name, const QByteArray& bytes) const
    {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }

    QTemporaryDir m_dir;
};

// Detection in its plainest form, one rule after another, for the fused reader to equal.
std::optional<QString> plainUtf8(QByteArrayView b)
{
    QString out;
    for (qsizetype i = 0; i < b.size();) {
        const uchar lead = uchar(b[i]);
        const int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + length > b.size())
            return std::nullopt;
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length; ++k) {
            if ((uchar(b[i + k]) & 0xC0) != 0x80)
                return std::nullopt;
            c = (c << 6) | (uchar(b[i + k]) & 0x3F);
        }
        const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (c < least[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return std::nullopt;
        out += QString::fromUcs4(&c, 1);
        i += length;
    }
    return out;
}

std::optional<QString> plainUtf16(QByteArrayView b, bool big)
{
    if (b.size() % 2)
        return std::nullopt;
    QString out;
    for (qsizetype i = 0; i < b.size(); i += 2)
        out += QChar(big ? (uchar(b[i]) << 8) | uchar(b[i + 1]) : uchar(b[i]) | (uchar(b[i + 1]) << 8));
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (out[i].isHighSurrogate() && i + 1 < out.size() && out[i + 1].isLowSurrogate())
            ++i;
        else if (out[i].isSurrogate())
            return std::nullopt;
    }
    return out;
}

DetectionResult plainFinish(QString text, QByteArrayView body, TextEncoding encoding, bool mark)
{
    const bool wide = encoding == TextEncoding::utf16LE || encoding == TextEncoding::utf16BE;
    const int value = encoding == TextEncoding::utf16BE ? 1 : 0;
    qint64 crlf = 0, lf = 0, cr = 0;
    bool pending = false;
    for (qsizetype i = 0; i + (wide ? 1 : 0) < body.size(); i += wide ? 2 : 1) {
        const char c = body[i + (wide ? value : 0)];
        const bool zeroOther = !wide || body[i + 1 - value] == 0;
        const bool isLF = zeroOther && c == '\n';
        const bool isCR = zeroOther && c == '\r';
        if (isLF) {
            ++(pending ? crlf : lf);
            pending = false;
        } else {
            cr += pending;
            pending = isCR;
        }
    }
    cr += pending;
    const bool mixed = (crlf > 0) + (lf > 0) + (cr > 0) > 1;
    if (mixed && EncodingDetector::looksBinary(text))
        return {text, encoding, LineEnding::lf, mark};
    QString normalized;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r') {
            normalized += u'\n';
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else {
            normalized += text[i];
        }
    }
    const LineEnding ending = (crlf == 0 && lf == 0 && cr == 0) ? LineEnding::lf
                              : (crlf >= lf && crlf >= cr)      ? LineEnding::crlf
                              : cr > lf                         ? LineEnding::cr
                                                                : LineEnding::lf;
    return {normalized, encoding, ending, mark};
}

DetectionResult plainDetect(const QByteArray& b)
{
    const struct {
        const char* mark;
        TextEncoding encoding;
    } marks[] = {
        {"\xEF\xBB\xBF", TextEncoding::utf8}, {"\xFF\xFE", TextEncoding::utf16LE}, {"\xFE\xFF", TextEncoding::utf16BE}};
    for (const auto& m : marks) {
        if (!b.startsWith(m.mark))
            continue;
        const QByteArrayView body = QByteArrayView(b).sliced(qstrlen(m.mark));
        const auto text =
            m.encoding == TextEncoding::utf8 ? plainUtf8(body) : plainUtf16(body, m.encoding == TextEncoding::utf16BE);
        if (text)
            return plainFinish(*text, body, m.encoding, true);
        break;
    }
    if (b.size() >= 2 && b.size() % 2 == 0) {
        qint64 even = 0, odd = 0;
        for (qsizetype i = 0; i < b.size(); ++i)
            if (b[i] == 0)
                ++(i % 2 ? odd : even);
        const double pairs = double(b.size() / 2);
        std::optional<TextEncoding> guess;
        if (double(odd) / pairs > 0.3 && even < odd)
            guess = TextEncoding::utf16LE;
        else if (double(even) / pairs > 0.3 && odd < even)
            guess = TextEncoding::utf16BE;
        if (guess) {
            if (const auto text = plainUtf16(b, *guess == TextEncoding::utf16BE))
                return plainFinish(*text, b, *guess, false);
        }
    }
    if (const auto text = plainUtf8(b))
        return plainFinish(*text, b, TextEncoding::utf8, false);
    QString text;
    for (char c : b)
        text += QChar(Windows1252::scalars()[uchar(c)]);
    return plainFinish(text, b, TextEncoding::windows1252, false);
}

// Runs long enough for the vector paths, breaks of every kind, valid and invalid sequences, C1 and NUL.
QByteArray randomBytes(std::mt19937& rng)
{
    const QByteArray pieces[] = {"\r",
                                 "\n",
                                 "\r\n",
                                 QByteArray(1, '\0'),
                                 "\xC3\xA9",
                                 "\xE2\x82\xAC",
                                 "\xF0\x9F\x98\x80",
                                 "\xE2\x80\xA8",
                                 "\xC2\x85",
                                 "\xC2\x81",
                                 "\x0B\x0C",
                                 "\xC3",
                                 "\xED\xA0\x80",
                                 "\xC0\xAF",
                                 "\xF4\x90\x80\x80",
                                 "\x93",
                                 "\x9D",
                                 "\x1B\x07"};
    QByteArray out;
    switch (rng() % 6) {
    case 0:
        out += "\xEF\xBB\xBF";
        break;
    case 1:
        out += "\xFF\xFE";
        break;
    default:
        break;
    }
    const bool ascii = rng() % 3 == 0;
    const int count = int(rng() % 30);
    for (int i = 0; i < count; ++i) {
        if (rng() % 2) {
            out += QByteArray(int(rng() % 40), char('a' + rng() % 26));
        } else {
            const QByteArray& piece = pieces[rng() % (ascii ? 4 : std::size(pieces))];
            out += piece;
        }
    }
    if (rng() % 5 == 0) {
        QByteArray wide;
        for (char c : out)
            wide.append(c).append('\0');
        out = wide;
    }
    return out;
}

}  // namespace

// The reader scans, decodes and indexes in fused passes; on any bytes it gives what the rules say one after
// another, and its line index is the one a fresh scan of the text gives.
TEST_F(TextFileTest, FusedReadingEqualsThePlainRules)
{
    std::mt19937 rng(2026);
    for (int i = 0; i < 3000; ++i) {
        const QByteArray input = randomBytes(rng);
        SCOPED_TRACE(input.toHex().toStdString());
        const DetectionResult expected = plainDetect(input);
        ASSERT_EQ(EncodingDetector::detect(input), expected);
        if (i % 10 != 0)
            continue;
        const auto read = TextFile::readIndexed(write(QStringLiteral("random"), input), QUuid());
        ASSERT_TRUE(read);
        ASSERT_EQ(DetectionResult(
                      {read->document.text, read->document.encoding, read->document.lineEnding, read->document.hadBOM}),
                  expected);
        ASSERT_EQ(read->lines, LineIndex(expected.text));
    }
}

TEST_F(TextFileTest, ReadsIntoACleanDocument)
{
    const QUuid id = QUuid::createUuid();
    const auto doc = TextFile::read(write("a.txt", "\xEF\xBB\xBFone\r\ntwo\r\n"), id);
    ASSERT_TRUE(doc) << localizedDescription(doc.error()).toStdString();
    EXPECT_EQ(doc->text, QStringLiteral("one\ntwo\n"));
    EXPECT_EQ(doc->encoding, TextEncoding::utf8);
    EXPECT_EQ(doc->lineEnding, LineEnding::crlf);
    EXPECT_TRUE(doc->hadBOM);
    EXPECT_FALSE(doc->isDirty);
    EXPECT_FALSE(doc->writesThrough);
    EXPECT_EQ(doc->draftID, id);
    EXPECT_EQ(doc->fileURL, path("a.txt"));
    EXPECT_EQ(doc->encoded(), QByteArray("\xEF\xBB\xBFone\r\ntwo\r\n"));

    const auto empty = TextFile::read(write("empty", {}), id);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->text, QString());
    EXPECT_EQ(empty->encoding, TextEncoding::utf8);
    EXPECT_EQ(empty->lineEnding, LineEnding::lf);
    EXPECT_FALSE(empty->hadBOM);
    EXPECT_EQ(TextFile::byteSize(path("a.txt")), 13);
    EXPECT_EQ(TextFile::byteSize(path("missing")), std::nullopt);
}

TEST_F(TextFileTest, LinksFoldersAndMissingFiles)
{
    write("target.txt", "hello");
    ASSERT_TRUE(QFile::link(path("target.txt"), path("link.txt")));
    const auto viaLink = TextFile::read(path("link.txt"), QUuid::createUuid());
    ASSERT_TRUE(viaLink);
    EXPECT_EQ(viaLink->text, QStringLiteral("hello"));
    EXPECT_EQ(viaLink->fileURL, path("link.txt"));
    EXPECT_EQ(TextFile::byteSize(path("link.txt")), 5);

    ASSERT_TRUE(QDir(m_dir.path()).mkdir("folder"));
    ASSERT_TRUE(QFile::link(path("folder"), path("folder-link")));
    ASSERT_EQ(::mkfifo(qv::FileNameCodec::encode(path("fifo")).constData(), 0600), 0);
    for (const QString& name : {QStringLiteral("folder"), QStringLiteral("folder-link"), QStringLiteral("fifo")}) {
        SCOPED_TRACE(name.toStdString());
        const auto refused = TextFile::read(path(name), QUuid::createUuid());
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), TextFileFailure(TextFileError::notRegularFile));
    }

    const auto missing = TextFile::read(path("missing.txt"), QUuid::createUuid());
    ASSERT_FALSE(missing);
    ASSERT_TRUE(std::holds_alternative<SuiteError>(missing.error()));
    EXPECT_EQ(std::get<SuiteError>(missing.error()).code, ENOENT);
    EXPECT_TRUE(localizedDescription(missing.error()).contains(path("missing.txt")));
}

// Reading goes through a buffer of 1 MiB: sequences and breaks cut by its edges read as in one piece.
TEST_F(TextFileTest, ReadsAcrossBufferEdges)
{
    const qsizetype mib = 1 << 20;
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    QByteArray utf16("\xFF\xFE", 2);
    for (qsizetype i = 0; i < mib; ++i)
        utf16.append(i % 64 == 63 ? "\r\0\n\0" : "\x3D\xD8\x00\xDE", 4);
    const Case cases[] = {
        {"emoji on the edge", QByteArray(mib - 2, 'a') + "\xF0\x9F\x98\x80" + QByteArray(10, 'b')},
        {"crlf on the edge", QByteArray(mib - 1, 'a') + "\r\nb\r\n"},
        {"mark then much text", "\xEF\xBB\xBF" + QByteArray(3 * mib, 'x') + "\xC3\xA9"},
        {"invalid late", QByteArray(2 * mib, 'x') + "\xC3("},
        {"utf16 pairs and breaks", utf16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto doc = TextFile::read(write(QStringLiteral("edge"), c.bytes), QUuid());
        ASSERT_TRUE(doc);
        const DetectionResult expected = EncodingDetector::detect(c.bytes);
        EXPECT_TRUE(doc->text == expected.text);
        EXPECT_EQ(doc->encoding, expected.encoding);
        EXPECT_EQ(doc->lineEnding, expected.lineEnding);
        EXPECT_EQ(doc->hadBOM, expected.hadBOM);
        EXPECT_EQ(doc->encoded(), c.bytes);
    }
}

// Decoding runs with the scan when the first chunk shows UTF-16 or windows-1252; that text is kept only when
// the whole file agrees, and a guess the rest belies reads as the plain rules say.
TEST_F(TextFileTest, DecodesWithTheScanOnlyWhatTheWholeFileConfirms)
{
    const qsizetype mib = 1 << 20;
    const auto wide = [](const QByteArray& ascii, bool big) {
        QByteArray out;
        for (char c : ascii)
            out.append(big ? '\0' : c).append(big ? c : '\0');
        return out;
    };
    const auto lines = [](qsizetype bytes, char first) {
        QByteArray out;
        for (qsizetype i = 0; out.size() < bytes; ++i)
            out += i % 9 == 8 ? QByteArray("\r\n") : QByteArray(7, char(first + i % 20));
        return out;
    };
    // C1 bytes at every offset of a vector, between letters and breaks.
    QByteArray c1;
    for (qsizetype i = 0; c1.size() < 5 * mib / 2; ++i)
        c1 += i % 61 == 60 ? '\n' : i % 7 == 0 ? char(0x80 + i % 32) : char('a' + i % 26);
    struct Case {
        const char* name;
        QByteArray bytes;
        TextEncoding encoding;
    };
    const Case cases[] = {
        {"windows-1252 from the start", "caf\xE9\r\n" + c1, TextEncoding::windows1252},
        {"windows-1252 with a scalar tail", "\x93" + QByteArray(mib + 5, 'q') + "\x9D\x81", TextEncoding::windows1252},
        {"windows-1252 at first, UTF-16 by the end",
         "\x93\x94" + QByteArray(mib, 'x') + wide(lines(2 * mib, 'a'), false), TextEncoding::utf16LE},
        {"UTF-16 guessed over many chunks", wide(lines(5 * mib / 2, 'A'), false), TextEncoding::utf16LE},
        {"UTF-16 mark, a pair on the edge",
         "\xFE\xFF" + wide(QByteArray(mib / 2 - 2, 'a'), true) + QByteArray("\xD8\x3D\xDE\x00", 4)
             + wide("x\r\ny", true),
         TextEncoding::utf16BE},
        {"UTF-16 mark, a lone surrogate past the first chunk",
         "\xFF\xFE" + wide(lines(mib, 'a'), false) + QByteArray("\x00\xD8", 2) + wide("bc", false),
         TextEncoding::windows1252},
        {"UTF-16 mark, a lone high surrogate before plain units",
         "\xFF\xFE" + QByteArray("\x00\xD8", 2) + wide(QByteArray(16, 'a'), false), TextEncoding::windows1252},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DetectionResult expected = plainDetect(c.bytes);
        ASSERT_EQ(expected.encoding, c.encoding);
        const auto read = TextFile::readIndexed(write(QStringLiteral("fused"), c.bytes), QUuid());
        ASSERT_TRUE(read);
        EXPECT_TRUE(read->document.text == expected.text);
        EXPECT_EQ(read->document.encoding, expected.encoding);
        EXPECT_EQ(read->document.lineEnding, expected.lineEnding);
        EXPECT_EQ(read->document.hadBOM, expected.hadBOM);
        EXPECT_EQ(read->lines, LineIndex(expected.text));
    }
}

TEST_F(TextFileTest, Writing)
{
    const QString target = write(QStringLiteral("out.txt"), "old");
    ASSERT_EQ(::chmod(qv::FileNameCodec::encode(target).constData(), 0640), 0);
    ASSERT_TRUE(QFile::link(target, path("via-link.txt")));
    TextDocument doc(QStringLiteral("a\nb"), path("via-link.txt"), TextEncoding::utf16LE, LineEnding::crlf, true, true,
                     false, QUuid::createUuid());
    ASSERT_TRUE(TextFile::write(doc));
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("\xFF\xFE"
                                            "a\0\r\0\n\0b\0",
                                            10));
    EXPECT_TRUE(QFileInfo(path("via-link.txt")).isSymLink());  // the link stays; its target was replaced
    struct stat st {};
    ASSERT_EQ(::stat(qv::FileNameCodec::encode(target).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // Save as: another file, the document's own left alone.
    ASSERT_TRUE(TextFile::write(doc, path("copy.txt")));
    EXPECT_EQ(TextFile::byteSize(path("copy.txt")), 10);

    TextDocument latin = doc;
    latin.encoding = TextEncoding::isoLatin1;
    latin.text = QStringLiteral("price: €");
    latin.fileURL = target;
    const auto refused = TextFile::write(latin);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), TextFileFailure(TextFileError::unrepresentable));
    EXPECT_EQ(TextFile::byteSize(target), 10);  // untouched

    TextDocument untitled = doc;
    untitled.fileURL.reset();
    EXPECT_EQ(TextFile::write(untitled).error(), TextFileFailure(TextFileError::noDestination));

    const auto noFolder = TextFile::write(doc, path("no/such/folder/x.txt"));
    ASSERT_FALSE(noFolder);
    EXPECT_TRUE(std::holds_alternative<SuiteError>(noFolder.error()));

    for (TextFileError e : {TextFileError::tooLarge, TextFileError::notRegularFile, TextFileError::unrepresentable,
                            TextFileError::noDestination})
        EXPECT_FALSE(errorDescription(e).isEmpty());
}

// Sparse, so nothing is written: the size alone refuses the file before any byte is read.
TEST_F(TextFileTest, RefusesFilesAboveTheLimit)
{
    const QString big = path("big.bin");
    const int fd = ::open(qv::FileNameCodec::encode(big).constData(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, TextFile::maximumBytes + 1), 0);
    ::close(fd);
    const auto refused = TextFile::read(big, QUuid::createUuid());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), TextFileFailure(TextFileError::tooLarge));
    EXPECT_EQ(TextFile::byteSize(big), TextFile::maximumBytes + 1);
}

TEST(TextDocumentTest, ValuesAndCopies)
{
    const QUuid id = QUuid::createUuid();
    const TextDocument fresh = TextDocument::newDocument(id);
    EXPECT_EQ(fresh,
              TextDocument(QString(), std::nullopt, TextEncoding::utf8, LineEnding::crlf, false, false, false, id));
    EXPECT_EQ(fresh.displayName(), QString());
    EXPECT_EQ(TextDocument::newDocument(id, TextEncoding::utf16LE, LineEnding::cr, true),
              TextDocument(QString(), std::nullopt, TextEncoding::utf16LE, LineEnding::cr, false, false, true, id));

    const TextDocument saved(QStringLiteral("a\nb"), QStringLiteral("/home/u/notes/list.md"), TextEncoding::utf16BE,
                             LineEnding::crlf, true, false, true, id);
    EXPECT_EQ(saved.displayName(), QStringLiteral("list.md"));
    const TextDocument copy = saved.asUntitledCopy();
    EXPECT_EQ(copy.text, saved.text);
    EXPECT_EQ(copy.encoding, TextEncoding::utf16BE);
    EXPECT_EQ(copy.lineEnding, LineEnding::crlf);
    EXPECT_TRUE(copy.hadBOM);
    EXPECT_EQ(copy.fileURL, std::nullopt);
    EXPECT_TRUE(copy.isDirty);
    EXPECT_FALSE(copy.writesThrough);
    EXPECT_NE(copy.draftID, saved.draftID);
    EXPECT_FALSE(copy.draftID.isNull());
    EXPECT_EQ(saved.encoded(), QByteArray("\xFE\xFF\0a\0\r\0\n\0b", 10));

    TextDocument latin = saved;
    latin.encoding = TextEncoding::isoLatin1;
    latin.text = QStringLiteral("€");
    EXPECT_EQ(latin.encoded(), std::nullopt);
    latin.text = QString(QChar(0));
    EXPECT_TRUE(latin.looksBinary());
}

TEST(TextDocumentTest, Coding)
{
    const QUuid id = QUuid::fromString(QStringLiteral("6a1f3c2e-0000-4000-8000-00000000beef"));
    const TextDocument doc(QStringLiteral("x"), QStringLiteral("/tmp/a b.txt"), TextEncoding::windows1252,
                           LineEnding::cr, false, true, false, id);
    const QJsonObject o = doc.toJson();
    EXPECT_EQ(o.value(u"fileURL").toString(), QStringLiteral("file:///tmp/a%20b.txt"));
    EXPECT_EQ(o.value(u"draftID").toString(), QStringLiteral("6A1F3C2E-0000-4000-8000-00000000BEEF"));
    EXPECT_EQ(o.value(u"encoding").toString(), QStringLiteral("windows1252"));
    EXPECT_EQ(json::decode<TextDocument>(o), doc);

    TextDocument untitled = doc;
    untitled.fileURL.reset();
    EXPECT_FALSE(untitled.toJson().contains(u"fileURL"));
    EXPECT_EQ(json::decode<TextDocument>(untitled.toJson()), untitled);

    QJsonObject missing = o;
    missing.remove(QStringLiteral("writesThrough"));
    EXPECT_FALSE(json::decode<TextDocument>(missing));
    QJsonObject web = o;
    web.insert(QStringLiteral("fileURL"), QStringLiteral("https://example.org/a.txt"));
    EXPECT_FALSE(json::decode<TextDocument>(web));
}

TEST(TextFileTypesTest, ContentTypes)
{
    const QMimeDatabase db;
    EXPECT_EQ(TextFileTypes::accepted().name(), QStringLiteral("application/octet-stream"));
    EXPECT_TRUE(TextFileTypes::accepts(db.mimeTypeForName(QStringLiteral("image/png"))));
    EXPECT_TRUE(TextFileTypes::accepts(db.mimeTypeForName(QStringLiteral("application/x-executable"))));
    EXPECT_TRUE(TextFileTypes::accepts(db.mimeTypeForName(QStringLiteral("text/x-csrc"))));
    EXPECT_FALSE(TextFileTypes::accepts(db.mimeTypeForName(QStringLiteral("inode/directory"))));
    EXPECT_FALSE(TextFileTypes::accepts(QMimeType()));

    EXPECT_FALSE(TextFileTypes::accepts(QStringList{"image/png"}, true));
    EXPECT_TRUE(TextFileTypes::accepts(QStringList{"image/png"}, false));
    EXPECT_TRUE(TextFileTypes::accepts(QStringList{"no/such-type", "text/markdown"}, true));
    EXPECT_FALSE(TextFileTypes::accepts(QStringList{"no/such-type"}, false));
    EXPECT_FALSE(TextFileTypes::accepts(QStringList{}, false));

    EXPECT_TRUE(TextFileTypes::savePanelTypes(true).isEmpty());
    ASSERT_EQ(TextFileTypes::savePanelTypes(false).size(), 1);
    EXPECT_EQ(TextFileTypes::savePanelTypes(false).first().name(), QStringLiteral("text/plain"));
    EXPECT_EQ(NotesRecentFiles::key, QStringLiteral("notes.recentFiles"));
}
