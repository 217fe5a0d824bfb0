#include <random>

#include <gtest/gtest.h>

#include "ExplorerCore/ClipboardState.h"
#include "ExplorerCore/FilePath.h"
#include "ExplorerCore/NestedItems.h"

using namespace qv::explorer;

namespace {

TEST(ClipboardStateTest, MarksAreStandardizedKeptInOrderAndDimmedOnlyWhenCut)
{
    ClipboardState state;
    state.copy({});
    EXPECT_TRUE(state.isEmpty());
    EXPECT_EQ(state.mode(), std::nullopt);

    state.cut({"/a/b", "/a/b", "/c/./d/"});
    EXPECT_EQ(state.urls(), (QStringList{"/a/b", "/a/b", "/c/d"}));  // repeats kept
    EXPECT_EQ(state.mode(), ClipboardMode::cut);
    struct Case {
        const char* asked;
        bool dimmed;
    };
    const Case cases[] = {
        {"/a/b", true}, {"/a/b/", true}, {"/a/x/../b", true}, {"/c/d", true}, {"/a", false}, {"/A/b", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        EXPECT_EQ(state.isDimmed(c.asked), c.dimmed);
    }

    state.copy({"/a/b"});
    EXPECT_FALSE(state.isDimmed("/a/b"));
    EXPECT_FALSE(state.isDimmed("/elsewhere"));
    state.cut({});
    EXPECT_TRUE(state.isEmpty());
    EXPECT_EQ(state.mode(), std::nullopt);
}

TEST(ClipboardStateTest, PasteUsesUpCutMarksOnly)
{
    ClipboardState copied;
    copied.copy({"/x", "/y"});
    const ClipboardState before = copied;
    copied.consumeAfterPaste();
    EXPECT_EQ(copied, before);

    ClipboardState cut;
    cut.cut({"/x", "/y"});
    cut.consumeAfterPaste();
    EXPECT_TRUE(cut.isEmpty());
    EXPECT_EQ(cut.mode(), std::nullopt);
    EXPECT_EQ(cut, ClipboardState());
}

TEST(ClipboardStateTest, EqualityCountsOrderAndMode)
{
    ClipboardState ab, ba, cutAb;
    ab.copy({"/a", "/b"});
    ba.copy({"/b", "/a"});
    cutAb.cut({"/a", "/b"});
    EXPECT_NE(ab, ba);
    EXPECT_NE(ab, cutAb);
    ClipboardState again;
    again.copy({"/a/", "/b/."});
    EXPECT_EQ(ab, again);
}

TEST(WithoutDescendantsTest, DropsNestedAndRepeatedItems)
{
    struct Case {
        const char* name;
        QStringList in;
        QStringList out;
    };
    const Case cases[] = {
        {"nothing", {}, {}},
        {"child after parent", {"/a", "/a/b"}, {"/a"}},
        {"child before parent", {"/a/b/c", "/x", "/a"}, {"/x", "/a"}},
        {"repeats keep the first", {"/a/", "/b", "/a"}, {"/a/", "/b"}},
        {"a longer name is no child", {"/a/b", "/a/bc", "/a/b-c", "/a/b.c"}, {"/a/b", "/a/bc", "/a/b-c", "/a/b.c"}},
        {"root holds everything", {"/x/y", "/", "/"}, {"/"}},
        {"empty is the root", {"/x", ""}, {""}},
        {"case matters", {"/A", "/a/b"}, {"/A", "/a/b"}},
        {"no dot folding", {"/a", "/a/../b"}, {"/a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(withoutDescendants(c.in), c.out);
    }
}

// The pairwise rule, item against item, as the reference for the sorted scan.
QStringList pairwise(const QStringList& paths)
{
    QStringList out;
    for (qsizetype k = 0; k < paths.size(); ++k) {
        const QString pk = FilePath::normalize(paths[k]);
        bool dropped = false;
        for (qsizetype j = 0; j < paths.size() && !dropped; ++j) {
            if (j == k)
                continue;
            const QString pj = FilePath::normalize(paths[j]);
            if (pj == pk)
                dropped = j < k;
            else
                dropped = pk.startsWith(pj == u"/" ? QStringLiteral("/") : pj + u'/');
        }
        if (!dropped)
            out.append(paths[k]);
    }
    return out;
}

TEST(WithoutDescendantsTest, AgreesWithThePairwiseRule)
{
    std::mt19937 random(20261214);
    // Few letters and slashes, so parents, repeats, near-prefixes and doubled slashes are common.
    const QString alphabet = QStringLiteral("ab/-");
    for (int round = 0; round < 2000; ++round) {
        QStringList paths;
        const int count = int(random() % 12);
        for (int i = 0; i < count; ++i) {
            QString path = QStringLiteral("/");
            const int length = int(random() % 6);
            for (int c = 0; c < length; ++c)
                path.append(alphabet[qsizetype(random() % alphabet.size())]);
            paths.append(path);
        }
        ASSERT_EQ(withoutDescendants(paths), pairwise(paths)) << paths.join(u' ').toStdString();
    }
}

}  // namespace
