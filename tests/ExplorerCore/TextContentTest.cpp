#include <gtest/gtest.h>

#include "ExplorerCore/BoundedCache.h"
#include "ExplorerCore/TextContent.h"

using namespace qv::explorer;

namespace {

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (const int v : values)
        out.append(char(v));
    return out;
}

std::optional<QString> text(const char16_t* s)
{
    return QStringView(s).toString();  // fromUtf16 would drop a leading mark
}

TEST(TextDecodingTest, PrefixesDecodeStrictlyThenAsLatin1)
{
    struct Case {
        const char* what;
        QByteArray in;
        std::optional<QString> out;
    };
    const std::vector<Case> cases{
        {"empty", {}, QString()},
        {"ascii", "abc", u"abc"_qs},
        {"nul stays", QByteArray("a\0b", 3), QString::fromUtf16(u"a\0b", 3)},
        {"three-byte character cut at the end", QByteArray("ab\xE2\x82", 4), u"ab"_qs},
        {"four-byte character cut after one byte", QByteArray("x\xF0", 2), u"x"_qs},
        {"invalid byte early, text bytes: Latin-1", QByteArray("\xE9t\xE9 ok", 6), text(u"\u00E9t\u00E9 ok")},
        {"invalid byte early with 0x01: none", QByteArray("\xE9\x01zzzz", 6), std::nullopt},
        {"escape and tabs allowed", QByteArray("\xFF\x1B\t\n\r\x0B\x0Cxxxx", 11),
         text(u"\u00FF\u001B\t\n\r\u000B\u000Cxxxx")},
        {"one invalid byte drops to empty", bytes({0xFF}), QString()},
        {"three invalid bytes drop to empty", bytes({0xFF, 0xFE, 0xFD}), QString()},
        {"overlong encoding is not UTF-8", QByteArray("\xC0\xAFxxxx", 6), text(u"\u00C0\u00AFxxxx")},
        {"encoded surrogate is not UTF-8", QByteArray("\xED\xA0\x80xxxx", 7), text(u"\u00ED\u00A0\u0080xxxx")},
        {"UTF-8 mark kept", QByteArray("\xEF\xBB\xBFhi", 5), text(u"\uFEFFhi")},
        {"UTF-16 with mark holds NUL: none", bytes({0xFF, 0xFE, 'h', 0, 'i', 0}), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextDecoding::decode(c.in), c.out) << c.what;
}

TEST(TextFileContentTest, WholeFilesDecodeByMarkThenStrictUtf8ThenWindows1252)
{
    struct Case {
        const char* what;
        QByteArray in;
        std::optional<QString> out;
    };
    const std::vector<Case> cases{
        {"empty", {}, QString()},
        {"ascii", "plain text\n", u"plain text\n"_qs},
        {"UTF-8 mark then valid", QByteArray("\xEF\xBB\xBF\xC3\xA9", 5), text(u"\u00E9")},
        {"UTF-8 mark then invalid: no fallback", QByteArray("\xEF\xBB\xBF\xE9t\xE9", 6), std::nullopt},
        {"UTF-16LE with mark", bytes({0xFF, 0xFE, 'h', 0, 'i', 0}), u"hi"_qs},
        {"UTF-16BE with mark", bytes({0xFE, 0xFF, 0, 'h', 0, 'i'}), u"hi"_qs},
        {"UTF-16 with mark and odd length", bytes({0xFF, 0xFE, 'h', 0, 'i'}), std::nullopt},
        {"UTF-16 with a lone surrogate", bytes({0xFF, 0xFE, 0x00, 0xD8, 'a', 0}), std::nullopt},
        {"UTF-16 pair", bytes({0xFF, 0xFE, 0x3D, 0xD8, 0x00, 0xDE}), text(u"\U0001F600")},
        {"UTF-16 without mark holds NUL", bytes({'h', 0, 'i', 0}), std::nullopt},
        {"curly quotes through windows-1252", QByteArray("\x93quoted\x94", 8), text(u"\u201Cquoted\u201D")},
        {"unassigned byte is its C1 control", QByteArray("a\x81", 2), text(u"a\u0081")},
        {"valid UTF-8 stays UTF-8", QByteArray("caf\xC3\xA9", 5), text(u"caf\u00E9")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextFileContent::decode(c.in), c.out) << c.what;
}

TEST(TextFileContentTest, CopyableTypesInheritPlainTextAndAreNotRichText)
{
    const std::vector<std::pair<std::optional<QString>, bool>> cases{
        {std::nullopt, false},          {u"application/x-no-such-thing"_qs, false},
        {u"text/plain"_qs, true},       {u"text/x-c++src"_qs, true},
        {u"text/html"_qs, true},        {u"application/xml"_qs, true},
        {u"application/rtf"_qs, false}, {u"text/rtf"_qs, false},
        {u"image/png"_qs, false},       {u"inode/directory"_qs, false},
    };
    for (const auto& [type, copyable] : cases)
        EXPECT_EQ(TextFileContent::isCopyable(type), copyable) << type.value_or(u"(none)"_qs).toStdString();
}

qv::ConnectedPhone phone(const QString& url, bool readOnly)
{
    qv::ConnectedPhone p;
    p.id = u"serial"_qs;
    p.name = u"Phone"_qs;
    p.url = QUrl(url);
    p.isReadOnly = readOnly;
    return p;
}

TEST(FolderWritabilityTest, PhoneRootsNeverTakeItemsAndTheFirstPhoneDecides)
{
    const auto writable = phone(u"file:///run/user/7/quorvelle/phones/Quorvelle-A"_qs, false);
    const auto readOnly = phone(u"/run/user/7/quorvelle/phones/Quorvelle-B"_qs, true);
    const auto encoded = phone(u"file:///run/user/7/quorvelle/phones/Quorvelle-My%20Phone"_qs, false);
    const auto empty = phone(QString(), false);
    const auto outer = phone(u"file:///run/user/7/quorvelle/phones"_qs, true);
    struct Case {
        const char* what;
        const char* folder;
        bool disk;
        QList<qv::ConnectedPhone> phones;
        bool out;
    };
    const std::vector<Case> cases{
        {"no phones: disk's answer", "/home/ana", true, {}, true},
        {"no phones: disk says no", "/home/ana", false, {}, false},
        {"phone root", "/run/user/7/quorvelle/phones/Quorvelle-A", true, {writable}, false},
        {"phone root with trailing slash", "/run/user/7/quorvelle/phones/Quorvelle-A/", true, {writable}, false},
        {"inside writable phone", "/run/user/7/quorvelle/phones/Quorvelle-A/DCIM", true, {writable}, true},
        {"inside writable phone, disk says no",
         "/run/user/7/quorvelle/phones/Quorvelle-A/DCIM",
         false,
         {writable},
         false},
        {"inside read-only phone (bare path url)",
         "/run/user/7/quorvelle/phones/Quorvelle-B/x",
         true,
         {readOnly},
         false},
        {"sibling with a suffix is outside", "/run/user/7/quorvelle/phones/Quorvelle-AB/x", true, {writable}, true},
        {"decoded components match", "/run/user/7/quorvelle/phones/Quorvelle-My Phone/x", false, {encoded}, false},
        {"phone without a path is skipped", "/", true, {empty}, true},
        {"first prefixing phone decides", "/run/user/7/quorvelle/phones/Quorvelle-A/x", true, {outer, writable}, false},
        {"order reversed", "/run/user/7/quorvelle/phones/Quorvelle-A/x", true, {writable, outer}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FolderWritability::isWritable(QString::fromUtf8(c.folder), c.disk, c.phones), c.out) << c.what;
}

TEST(BoundedCacheTest, EvictsTheLeastRecentlyUsedEntry)
{
    struct Step {
        char op;  // i insert, v lookup, r remove, c clear
        int key;
        int value;
    };
    struct Case {
        const char* what;
        qsizetype limit;
        std::vector<Step> steps;
        std::vector<std::pair<int, std::optional<int>>> after;
        qsizetype count;
    };
    const std::vector<Case> cases{
        {"limit 0 holds one", 0, {{'i', 1, 10}, {'i', 2, 20}}, {{1, std::nullopt}, {2, 20}}, 1},
        {"negative limit holds one", -4, {{'i', 1, 10}, {'i', 2, 20}}, {{1, std::nullopt}, {2, 20}}, 1},
        {"lookup refreshes",
         2,
         {{'i', 1, 10}, {'i', 2, 20}, {'v', 1, 0}, {'i', 3, 30}},
         {{1, 10}, {2, std::nullopt}, {3, 30}},
         2},
        {"replacing refreshes and evicts nothing",
         2,
         {{'i', 1, 10}, {'i', 2, 20}, {'i', 1, 11}, {'i', 3, 30}},
         {{1, 11}, {2, std::nullopt}, {3, 30}},
         2},
        {"a miss changes no recency",
         2,
         {{'i', 1, 10}, {'i', 2, 20}, {'v', 9, 0}, {'i', 3, 30}},
         {{1, std::nullopt}, {2, 20}, {3, 30}},
         2},
        {"remove frees a place", 2, {{'i', 1, 10}, {'i', 2, 20}, {'r', 1, 0}, {'i', 3, 30}}, {{2, 20}, {3, 30}}, 2},
        {"clear empties the cache",
         2,
         {{'i', 1, 10}, {'v', 1, 0}, {'c', 0, 0}, {'i', 2, 20}, {'i', 3, 30}, {'v', 2, 0}, {'i', 4, 40}},
         {{1, std::nullopt}, {2, 20}, {3, std::nullopt}, {4, 40}},
         2},
    };
    for (const auto& c : cases) {
        BoundedCache<int, int> cache(c.limit);
        EXPECT_GE(cache.limit(), 1) << c.what;
        for (const Step& s : c.steps) {
            if (s.op == 'i')
                cache.insert(s.value, s.key);
            else if (s.op == 'v')
                (void)cache.value(s.key);
            else if (s.op == 'r')
                cache.remove(s.key);
            else
                cache.removeAll();
        }
        EXPECT_EQ(cache.count(), c.count) << c.what;
        // Checked on a copy: lookups refresh recency, and copies are independent.
        BoundedCache<int, int> probe = cache;
        for (const auto& [key, value] : c.after)
            EXPECT_EQ(probe.value(key), value) << c.what << " key " << key;
    }
}

TEST(BoundedCacheTest, TextKeysWork)
{
    BoundedCache<QString, QByteArray> cache(512);
    cache.insert("icon", u"/a"_qs);
    EXPECT_EQ(cache.value(u"/a"_qs), QByteArray("icon"));
    EXPECT_EQ(cache.value(u"/b"_qs), std::nullopt);
}

}  // namespace
