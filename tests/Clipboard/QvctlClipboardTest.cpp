#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Common/Qvctl.h"

namespace {

using qv::test::qvctl;
using Result = qv::test::QvctlResult;

Result clipboard(QStringList args, const QTemporaryDir* dir = nullptr)
{
    args.prepend(QStringLiteral("clipboard"));
    return qvctl(args, dir);
}

}  // namespace

TEST(QvctlClipboardTest, ItemsAndRules)
{
    struct Case {
        QStringList args;
        QString out;
    };
    const Case cases[] = {
        {{"item", R"({"text":"abc"})"},
         R"({"contentKey":"7e47cb99d8e4af79b92f2b180f4c9324720a2d16aa3b2e4aaed908e654902595","kind":"text",)"
         R"("rowPreview":"abc","searchableText":"abc","byteSize":6,"isPastable":true,"hasPlainTextForm":true,)"
         R"("fullDescription":null})"},
        {{"item", R"({"image":{"bytes":"AAEC","size":[1920,1080.5]}})", "--source-name", "Visualizador"},
         R"({"contentKey":"aceb218d2f5da85ec886323e579724362e1167a971d606dd5547317e589f2f48","kind":"image",)"
         R"("rowPreview":"1920×1081","searchableText":"1920×1081\nvisualizador","byteSize":3,"isPastable":true,)"
         R"("hasPlainTextForm":false,"fullDescription":null})"},
        {{"looks-like-url", " HTTPS://example.com "}, "true"},
        {{"looks-like-url", "http://localhost"}, "false"},
        {{"budget", "--physical", "8589934592"}, "171798691"},
        {{"budget", "--physical", "8589934592", "--budget",
          R"({"percentOfPhysical":0,"absoluteCapBytes":1000,"absoluteFloorBytes":5000})"},
         "5000"},
        {{"filter", "--query", " CAFE ", R"([{"text":"Café"},{"text":"chá"},{"text":"cafezinho"}])"}, "[0,2]"},
        {{"shortcut-index", "83"}, "0"},
        {{"shortcut-index", "29"}, "null"},
        {{"status-key", "url"}, "\"clipboard.panel.filtering.url\""},
        {{"origin", "[1900,500]", "[420,300]", "[0,0,1920,1055]"}, "[1500,200]"},
        {{"origin", "[1900,500]", "[420,300]"}, "[1900,200]"},
        {{"anchor", "--near", "[10,10]", "--remembered", "[9000,9000]", "--size", "[400,300]", "--screens",
          R"([{"frame":[0,0,1920,1080],"visibleFrame":[0,0,1920,1055]}])"},
         R"({"topLeft":[10,10],"area":[0,0,1920,1055]})"},
        {{"merge", R"([{"text":"a"},{"richText":{"rtf":"","plain":"b"}}])"}, ""},
        {{"merge", R"([{"text":"a"},{"files":["/tmp/x"]}])"}, "null"},
    };
    for (const Case& c : cases) {
        const Result r = clipboard(c.args);
        EXPECT_EQ(r.exitCode, 0) << qPrintable(c.args.join(u' ')) << qPrintable(r.err);
        if (c.out.isEmpty())
            EXPECT_TRUE(r.out.contains(QStringLiteral(R"("rowPreview":"a b")"))) << qPrintable(r.out);
        else
            EXPECT_EQ(r.out, c.out) << qPrintable(c.args.join(u' '));
    }
}

TEST(QvctlClipboardTest, LargeTextsNeedNoLargeArgument)
{
    const Result r = clipboard({"item", R"({"text":{"repeat":"ab","count":2500000}})"});
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
    EXPECT_TRUE(r.out.contains(QStringLiteral(R"("byteSize":10000000)"))) << qPrintable(r.out.left(300));
    const QString row =
        QStringLiteral(R"("rowPreview":")") + QStringLiteral("ab").repeated(100) + QStringLiteral("…\"");
    EXPECT_TRUE(r.out.contains(row)) << qPrintable(r.out.left(300));
}

TEST(QvctlClipboardTest, StoreScript)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("script.json"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"physicalMemory":8589934592,"budget":{"percentOfPhysical":0,"absoluteCapBytes":20,)"
               R"("absoluteFloorBytes":20},"retention":"oneHour","steps":[)"
               R"({"insert":{"text":"aaaa","date":0},"date":0},)"
               R"({"insert":{"text":"bbbb","date":1},"date":1},)"
               R"({"pin":1},)"
               R"({"insert":{"text":"cccc","date":2},"date":2},)"
               R"({"insert":{"text":"twelve bytes","date":3},"date":3},)"
               R"({"prune":3602.5},)"
               R"({"clear":true}]})");
    file.close();
    const Result r = clipboard({"store", path});
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
    const QStringList lines = r.out.split(u'\n');
    ASSERT_EQ(lines.size(), 7) << qPrintable(r.out);
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(R"("usedBytes":16})"))) << qPrintable(lines[1]);
    EXPECT_TRUE(lines[2].contains(QStringLiteral(R"("kind":"text","pinned":true,"byteSize":8,"capturedAt":0})")))
        << qPrintable(lines[2]);
    // cccc pushes out bbbb, the oldest unpinned item; the pinned aaaa stays.
    EXPECT_EQ(lines[3].count(QStringLiteral("\"key\"")), 2) << qPrintable(lines[3]);
    EXPECT_TRUE(lines[4].contains(QStringLiteral(R"("kind":"oversized")"))) << qPrintable(lines[4]);
    // cccc is past its hour; the pinned item and the younger placeholder remain.
    EXPECT_EQ(lines[5].count(QStringLiteral("\"key\"")), 2) << qPrintable(lines[5]);
    EXPECT_EQ(lines[6], QStringLiteral(R"({"items":[],"usedBytes":0})"));
}

TEST(QvctlClipboardTest, ARecordSavedByOneProcessIsReadByAnother)
{
    QTemporaryDir dir;
    const QString record = QStringLiteral(
        R"({"budget":{"percentOfPhysical":0.5,"absoluteCapBytes":1,"absoluteFloorBytes":-1},"retention":"oneDay",)"
        R"("excludedBundleIDs":["org.keepassxc.KeePassXC",3],"hotkey":{"key":9,"modifiers":0},"panelOrigin":[10,20]})");
    const Result put =
        qvctl({QStringLiteral("prefs"), QStringLiteral("put"), QStringLiteral("clipboard"), record}, &dir);
    ASSERT_EQ(put.exitCode, 0) << qPrintable(put.err);

    const Result read = clipboard({QStringLiteral("settings")}, &dir);
    ASSERT_EQ(read.exitCode, 0) << qPrintable(read.err);
    EXPECT_EQ(read.out, QStringLiteral(
                            R"({"budget":{"percentOfPhysical":0.1,"absoluteCapBytes":20971520,"absoluteFloorBytes":0},)"
                            R"("retention":"oneDay","excludedBundleIDs":["org.keepassxc.KeePassXC"],)"
                            R"("clearsOnScreenLock":false,"hotkey":{"key":9,"modifiers":3},"ignoresRemoteItems":false,)"
                            R"("panelOrigin":[10,20],"panelOpening":"lastPosition","singleClickAction":"copyOnly",)"
                            R"("dragImageFormat":"png","pasteMode":"pasteImmediately"})"));
    EXPECT_TRUE(read.err.contains(QStringLiteral("preferência 'excludedBundleIDs': 1 item(ns) ignorado(s)")))
        << qPrintable(read.err);
    EXPECT_TRUE(read.err.contains(QStringLiteral("preferência 'hotkey' ignorada: atalho sem modificador")))
        << qPrintable(read.err);

    const Result raw = clipboard({QStringLiteral("settings"), QStringLiteral("--raw")}, &dir);
    EXPECT_TRUE(raw.out.contains(QStringLiteral(R"("hotkey":{"key":9,"modifiers":0})"))) << qPrintable(raw.out);
}

TEST(QvctlClipboardTest, MalformedInputFails)
{
    const QStringList cases[] = {
        {},
        {"shuffle"},
        {"item"},
        {"item", "{"},
        {"item", R"({"picture":1})"},
        {"item", R"({"text":{"repeat":"ab","count":1e12}})"},
        {"item", R"({"image":{"bytes":"!!","size":[1,1]}})"},
        {"budget", "--physical", "-1"},
        {"budget", "--physical"},
        {"origin", "[1,2]", "[3]"},
        {"origin", "[1e300,2]", "[3,4]"},
        {"anchor", "--near", "[1,2]", "--size", "[3,4]"},
        {"status-key", "Text"},
        {"shortcut-index", "70000"},
        {"settings", "--decode", "[1]"},
        {"store", "/nonexistent/script.json"},
    };
    for (const QStringList& args : cases) {
        const Result r = clipboard(args);
        EXPECT_EQ(r.exitCode, 2) << qPrintable(args.join(u' '));
        EXPECT_TRUE(r.err.contains(QStringLiteral("qvctl clipboard: "))) << qPrintable(r.err);
    }
}

TEST(QvctlClipboardTest, ImageTypeOfAFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char* name;
        QByteArray bytes;
        const char* out;
    } cases[] = {
        {"png", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "png"},
        {"tiff", QByteArray("MM\0*\0\0\0\x08", 8), "tiff"},
        {"short", QByteArray("\x89PNG", 4), "tiff"},
        {"empty", QByteArray(), "tiff"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(c.bytes) == c.bytes.size());
        file.close();
        const Result r = clipboard({QStringLiteral("image-type"), path});
        EXPECT_EQ(r.exitCode, 0) << qPrintable(r.err);
        EXPECT_EQ(r.out, QLatin1String(c.out));
    }
    EXPECT_EQ(clipboard({QStringLiteral("image-type"), dir.filePath(QStringLiteral("missing"))}).exitCode, 1);
}

TEST(QvctlClipboardTest, PanelSize)
{
    const struct {
        QStringList args;
        int exitCode;
        QString out;
    } cases[] = {
        {{"panel-size", "5"}, 0, "[420,262]"},
        {{"panel-size", "3", "--kind-filter"}, 0, "[420,212]"},
        {{"panel-size", "100000"}, 0, "[420,600]"},
        {{"panel-size", "-1"}, 2, ""},
        {{"panel-size", "2.5"}, 2, ""},
        {{"panel-size"}, 2, ""},
    };
    for (const auto& c : cases) {
        const Result r = clipboard(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << qPrintable(c.args.join(u' '));
        EXPECT_EQ(r.out, c.out) << qPrintable(c.args.join(u' '));
    }
}
