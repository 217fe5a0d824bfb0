#include <gtest/gtest.h>

#include "NotesCore/DraftRecord.h"
#include "NotesCore/FileURL.h"
#include "NotesCore/TextDocument.h"
#include "Platform/FileNameCodec.h"

using namespace qv;
using namespace qv::notes;
using namespace std::chrono_literals;

namespace {

const WallClock::time_point kT0 = *fromReferenceSeconds(800000000.25);

DraftRecord recordWithWindow(const char* text, std::optional<QUuid> window)
{
    return DraftRecord(QUuid::createUuid(), QString::fromUtf8(text), std::nullopt, TextEncoding::utf8, LineEnding::lf,
                       false, kT0, 0, std::nullopt, true, std::nullopt, window);
}

DraftRecord untitled(const QString& text)
{
    return DraftRecord(QUuid::createUuid(), text, std::nullopt, TextEncoding::utf8, LineEnding::lf, false, kT0, 0,
                       std::nullopt, true, std::nullopt, std::nullopt);
}

}  // namespace

TEST(DraftRecordTest, RecordOfADocument)
{
    const QUuid id = QUuid::createUuid();
    const QUuid window = QUuid::createUuid();
    TextDocument doc(QStringLiteral("body"), QStringLiteral("/f/a.txt"), TextEncoding::utf16LE, LineEnding::cr, true,
                     false, true, id);

    const DraftRecord clean(doc, 3, kT0, std::nullopt, window);
    EXPECT_EQ(clean.id, id);
    EXPECT_EQ(clean.text, QString());
    EXPECT_EQ(clean.fileURL, QStringLiteral("/f/a.txt"));
    EXPECT_EQ(clean.encoding, TextEncoding::utf16LE);
    EXPECT_EQ(clean.lineEnding, LineEnding::cr);
    EXPECT_TRUE(clean.hadBOM);
    EXPECT_FALSE(clean.isDirty);
    EXPECT_EQ(clean.tabOrder, 3);
    EXPECT_EQ(clean.windowID, window);
    EXPECT_EQ(clean.missingSince, std::nullopt);
    EXPECT_EQ(clean.schemaVersion, 1);
    EXPECT_EQ(clean.restoreSource(), DraftRecord::RestoreSource(DraftRecord::RestoreFromFile{"/f/a.txt"}));

    doc.isDirty = true;
    const DraftRecord dirty(doc, 0, kT0, kT0 + 1s, std::nullopt);
    EXPECT_EQ(dirty.text, QStringLiteral("body"));
    EXPECT_EQ(dirty.closedAt, kT0 + 1s);
    EXPECT_EQ(dirty.restoreSource(), DraftRecord::RestoreSource(DraftRecord::RestoreFromDraft{}));

    doc.isDirty = false;
    doc.fileURL.reset();
    const DraftRecord cleanUntitled(doc, 0, kT0, std::nullopt, std::nullopt);
    EXPECT_EQ(cleanUntitled.text, QStringLiteral("body"));
    EXPECT_EQ(cleanUntitled.restoreSource(), std::nullopt);

    const TextDocument back = dirty.document();
    EXPECT_EQ(back, TextDocument(QStringLiteral("body"), QStringLiteral("/f/a.txt"), TextEncoding::utf16LE,
                                 LineEnding::cr, true, true, false, id));
}

TEST(DraftRecordTest, FileFormat)
{
    const QUuid id = QUuid::fromString(QStringLiteral("{0b5e6f4a-1111-4222-8333-444455556666}"));
    DraftRecord r(id, QStringLiteral("t"), QStringLiteral("/home/u/é.txt"), TextEncoding::isoLatin1, LineEnding::crlf,
                  false, kT0, 2, kT0 + 5s, false, std::nullopt, id);
    const QJsonObject o = r.toJson();
    EXPECT_EQ(o.value(u"id").toString(), QStringLiteral("0B5E6F4A-1111-4222-8333-444455556666"));
    EXPECT_EQ(o.value(u"fileURL").toString(), QStringLiteral("file:///home/u/%C3%A9.txt"));
    EXPECT_NEAR(o.value(u"updatedAt").toDouble(), 800000000.25, 1e-6);
    EXPECT_NEAR(o.value(u"missingSince").toDouble(), 800000005.25, 1e-6);
    EXPECT_FALSE(o.contains(u"closedAt"));
    EXPECT_EQ(o.value(u"schemaVersion").toInt(), 1);
    EXPECT_EQ(DraftRecord::fileName(id), QStringLiteral("0B5E6F4A-1111-4222-8333-444455556666.json"));
    EXPECT_EQ(json::decode<DraftRecord>(o), r);

    QJsonObject older = o;
    older.remove(QStringLiteral("isDirty"));
    older.remove(QStringLiteral("schemaVersion"));
    const auto old = json::decode<DraftRecord>(older);
    ASSERT_TRUE(old);
    EXPECT_TRUE(old->isDirty);
    EXPECT_EQ(old->schemaVersion, 1);

    QJsonObject newer = o;
    newer.insert(QStringLiteral("schemaVersion"), 7);
    newer.insert(QStringLiteral("futureField"), QStringLiteral("x"));
    const auto seven = json::decode<DraftRecord>(newer);
    ASSERT_TRUE(seven);
    EXPECT_EQ(seven->schemaVersion, 7);
    EXPECT_EQ(seven->closing(kT0).schemaVersion, 1);
    EXPECT_EQ(seven->markingMissing(kT0).schemaVersion, 1);
    EXPECT_EQ(seven->clearingMissing().schemaVersion, 1);
    EXPECT_EQ(seven->clearingMissing().missingSince, std::nullopt);
    EXPECT_EQ(seven->clearingMissing().updatedAt, kT0);

    QJsonObject nulls = o;
    nulls.insert(QStringLiteral("closedAt"), QJsonValue::Null);
    nulls.insert(QStringLiteral("fileURL"), QJsonValue::Null);
    const auto withNulls = json::decode<DraftRecord>(nulls);
    ASSERT_TRUE(withNulls);
    EXPECT_EQ(withNulls->fileURL, std::nullopt);

    struct Bad {
        const char* name;
        const char* key;
        QJsonValue value;
    };
    const Bad bad[] = {
        {"unknown encoding", "encoding", QStringLiteral("ascii")},
        {"id not a uuid", "id", QStringLiteral("nope")},
        {"missing text", "text", QJsonValue::Undefined},
        {"null required", "tabOrder", QJsonValue::Null},
        {"fractional tab order", "tabOrder", 1.5},
        {"text of the wrong type", "text", 3},
        {"bad file url", "fileURL", QStringLiteral("http://example.org/x")},
        {"relative file url", "fileURL", QStringLiteral("notes.txt")},
        {"closedAt not a date", "closedAt", QStringLiteral("yesterday")},
        {"windowID not a uuid", "windowID", QStringLiteral("w")},
        {"isDirty of the wrong type", "isDirty", QStringLiteral("yes")},
        {"schemaVersion of the wrong type", "schemaVersion", QStringLiteral("1")},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.name);
        QJsonObject broken = o;
        if (b.value.isUndefined())
            broken.remove(QString::fromLatin1(b.key));
        else
            broken.insert(QString::fromLatin1(b.key), b.value);
        EXPECT_FALSE(json::decode<DraftRecord>(broken));
    }
}

TEST(DraftRecordTest, WindowGroupsAndIdentity)
{
    const QUuid w1 = QUuid::createUuid();
    const QUuid w2 = QUuid::createUuid();
    const DraftRecord a = recordWithWindow("A", w1);
    const DraftRecord b = recordWithWindow("B", std::nullopt);
    const DraftRecord c = recordWithWindow("C", w2);
    const DraftRecord d = recordWithWindow("D", w1);
    EXPECT_EQ(DraftRecord::windowGroups({a, b, c, d}), (QList<QList<DraftRecord>>{{a, b, d}, {c}}));
    EXPECT_EQ(DraftRecord::windowGroups({b, a}), (QList<QList<DraftRecord>>{{b}, {a}}));
    EXPECT_TRUE(DraftRecord::windowGroups({}).isEmpty());

    const QUuid captured = QUuid::createUuid();
    const QUuid group = QUuid::createUuid();
    const QUuid own = QUuid::createUuid();
    EXPECT_EQ(DraftRecord::windowIdentity(captured, group, own), captured);
    EXPECT_EQ(DraftRecord::windowIdentity(std::nullopt, group, own), group);
    EXPECT_EQ(DraftRecord::windowIdentity(std::nullopt, std::nullopt, own), own);
}

TEST(DraftRecordTest, ListingName)
{
    const QString sixty(60, u'x');
    struct Case {
        const char* name;
        QString text;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"title after empty lines", QStringLiteral("\n\r\n  \tMy title \u00A0\nrest"), QStringLiteral("My title")},
        {"sixty characters", sixty, sixty},
        {"sixty-one characters", sixty + u'y', sixty + QChar(0x2026)},
        {"clusters count once", QString(59, u'a') + QStringLiteral("e\u0301z"),
         QString(59, u'a') + QStringLiteral("e\u0301") + QChar(0x2026)},
        {"only blanks and breaks", QStringLiteral("  \n\t\r\u2028 "), std::nullopt},
        {"empty", QString(), std::nullopt},
        {"other breaks end a line", QStringLiteral("\u2029\u000B one\u0085two"), QStringLiteral("one")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(untitled(c.text).listingName(), c.expected);
    }
    DraftRecord withFile = untitled(QStringLiteral("ignored"));
    const QString longName = QString(80, u'n') + QStringLiteral(".txt");
    withFile.fileURL = QStringLiteral("/home/u/") + longName;
    EXPECT_EQ(withFile.listingName(), longName);
}

TEST(DraftRecordTest, FileUrlsKeepEveryNamesBytes)
{
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"ASCII with a space", "/home/u/a b.txt"},
        {"UTF-8", "/home/u/caf\xc3\xa9.txt"},
        {"Latin-1 byte", "/home/u/caf\xe9.txt"},
        {"bytes 0xFF 0xFE", "/home/u/bad\xff\xfe.bin"},
        {"a line feed", "/home/u/new\nline.txt"},
        {"percent and hash", "/home/u/100%#1.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = FileNameCodec::decode(c.bytes);
        const QString url = FileURL::encode(path);
        const std::optional<QString> back = FileURL::decode(url);
        ASSERT_TRUE(back.has_value()) << url.toStdString();
        EXPECT_EQ(FileNameCodec::encode(*back), c.bytes);
    }
    // Records written before keep their meaning.
    EXPECT_EQ(FileURL::decode(QStringLiteral("file:///home/u/%C3%A9.txt")), QStringLiteral("/home/u/é.txt"));
    EXPECT_EQ(FileURL::decode(QStringLiteral("file://localhost/home/u/a%20b.txt")), QStringLiteral("/home/u/a b.txt"));
}
