// Going to the end of a long text as soon as it opens, and the editor's bars over a text too long for a draft: the
// whole program running, driven through the X server and read through the accessibility bus.
#include <QFile>

#include "Common/Journey.h"
#include "Common/SessionDisplay.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QvTestPaths.h"

namespace qv::notes {
namespace {

using qv::test::Accessible;
using qv::test::AccessibleState;

QString shownText(const char* key)
{
    return L::string(QString::fromLatin1(key));
}

// Whether the text's last line shows where no bar covers the surface: a point down the surface's left edge names a
// character of that line. (The surface's own places of characters are counted from the start of the text, and go
// wrong in a text this long.)
bool lastLineShows(const Accessible& text, int lastLineStart, const QRect& covered = {})
{
    const QRect area = text.extents();
    for (int y = area.bottom() - 2; y > area.top(); y -= 6) {
        const QPoint at(area.left() + 12, y);
        if (covered.contains(at))
            continue;
        if (const std::optional<int> offset = text.offsetAtPoint(at); offset && *offset >= lastLineStart)
            return true;
    }
    return false;
}

// A user opens a 40 MB text and presses Ctrl+End at once, before the text has reached the surface: a label tells how
// far the text has come, and once it is whole the caret stands at its end, in view. The user types a letter: the
// text, too long for a draft, brings the notice that its draft fails, which never covers the caret's line, there or
// after Ctrl+End again.
TEST(NotesLargeTextJourney, ctrlEndWhileALongTextArrivesWaitsVisiblyAndEndsInViewAboveTheBars)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());

    qv::test::Journey journey;
    ASSERT_TRUE(journey.problem().isEmpty()) << journey.problem().toStdString();
    const QString path = journey.home() + QStringLiteral("/long.txt");
    int size = 0;
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray block;
        for (int line = 0; block.size() < (1 << 20); ++line)
            block += "a line of a long text that takes its time to arrive " + QByteArray::number(line) + '\n';
        for (int i = 0; i < 40; ++i)
            ASSERT_EQ(file.write(block), block.size());
        ASSERT_EQ(file.write("the last line"), 13);
        size = int(file.size());
    }
    const int lastLineStart = size - 13;
    ASSERT_TRUE(journey.start(QV_NOTES_PATH, {path})) << journey.problem().toStdString();
    const Accessible window = journey.waitForWindow(QStringLiteral("long.txt"));
    ASSERT_FALSE(window.isNull()) << journey.describe();
    ASSERT_TRUE(journey.display().keys(QStringLiteral("ctrl+End")));

    const QString reading = shownText("notes.arrival.progress").section(QStringLiteral("%1"), 0, 0);
    const auto isProgress = [&](const Accessible& a) {
        return a.role() == QStringLiteral("label") && a.name().startsWith(reading) && a.has(AccessibleState::showing);
    };
    const Accessible progress = journey.waitFor(window, isProgress);
    ASSERT_FALSE(progress.isNull()) << journey.describe();

    // The surface, not the find bar's hidden field.
    const Accessible text = journey.waitFor(window, [](const Accessible& a) {
        return a.role() == QStringLiteral("text") && a.has(AccessibleState::showing) && a.extents().height() > 100;
    });
    ASSERT_FALSE(text.isNull()) << journey.describe();
    // The caret at the end (the text is ASCII: a character per byte), its line in view.
    const auto atTheEndInView = [&](const QRect& covered) {
        const std::optional<int> caret = text.caretOffset();
        return caret && *caret >= size && caret == text.characterCount() && lastLineShows(text, lastLineStart, covered);
    };
    EXPECT_TRUE(journey.waitFor([&] { return !progress.has(AccessibleState::showing) && atTheEndInView({}); }))
        << "caret " << text.caretOffset().value_or(-1) << " of " << text.characterCount().value_or(-1) << "\n"
        << journey.describe();

    ASSERT_TRUE(journey.display().type(QStringLiteral("x")));
    const Accessible notice = journey.waitFor(window, [&](const Accessible& a) {
        return a.name() == shownText("notes.alert.draftFailed.title") && a.role() != QStringLiteral("label")
               && a.has(AccessibleState::showing);
    });
    ASSERT_FALSE(notice.isNull()) << journey.describe();
    EXPECT_TRUE(journey.waitFor([&] { return atTheEndInView(notice.extents()); })) << journey.describe();
    ASSERT_TRUE(journey.display().keys(QStringLiteral("ctrl+Home")));
    ASSERT_TRUE(journey.waitFor([&] { return text.caretOffset() == 0; })) << journey.describe();
    ASSERT_TRUE(journey.display().keys(QStringLiteral("ctrl+End")));
    EXPECT_TRUE(journey.waitFor([&] { return atTheEndInView(notice.extents()); })) << journey.describe();
    EXPECT_TRUE(journey.isRunning());
}

// A user opens a 24 MB text of long lines, each wrapped over several display lines, waits for it to be whole, and goes
// to its end and a page back: the caret stands at the very end, then a page of display lines above it, in view each
// time, and a key up moves it on within the window's reach; no key waits for the text to be wrapped whole.
TEST(NotesLargeTextJourney, ctrlEndThenPageUpInALongWrappedTextLandWhereTheKeysSay)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());

    qv::test::Journey journey;
    ASSERT_TRUE(journey.problem().isEmpty()) << journey.problem().toStdString();
    const QString path = journey.home() + QStringLiteral("/wrapped.txt");
    int size = 0;
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray line;
        while (line.size() < 300)
            line += "words that wrap over the width of the window ";
        line += '\n';
        const QByteArray block = line.repeated((1 << 20) / line.size());
        for (int i = 0; i < 24; ++i)
            ASSERT_EQ(file.write(block), block.size());
        ASSERT_EQ(file.write("the last line"), 13);
        size = int(file.size());
    }
    ASSERT_TRUE(journey.start(QV_NOTES_PATH, {path})) << journey.problem().toStdString();
    const Accessible window = journey.waitForWindow(QStringLiteral("wrapped.txt"));
    ASSERT_FALSE(window.isNull()) << journey.describe();
    const Accessible text = journey.waitFor(window, [](const Accessible& a) {
        return a.role() == QStringLiteral("text") && a.has(AccessibleState::showing) && a.extents().height() > 100;
    });
    ASSERT_FALSE(text.isNull()) << journey.describe();
    ASSERT_TRUE(journey.waitFor([&] { return text.characterCount() == size; })) << journey.describe();
    // The first character the view shows, and whether the caret's character shows.
    const auto firstShown = [&] {
        const QRect area = text.extents();
        return text.offsetAtPoint(area.topLeft() + QPoint(8, 4)).value_or(-1);
    };
    const auto caretShows = [&] {
        const std::optional<int> caret = text.caretOffset();
        const int first = firstShown();
        return caret && first >= 0 && *caret >= first && *caret - first < 300 * 40;
    };

    ASSERT_TRUE(journey.display().keys(QStringLiteral("ctrl+End")));
    ASSERT_TRUE(journey.waitFor([&] { return text.caretOffset() == size && lastLineShows(text, size - 13); }))
        << "caret " << text.caretOffset().value_or(-1) << " of " << size << "\n"
        << journey.describe();

    ASSERT_TRUE(journey.display().keys(QStringLiteral("pageup")));
    // A page of display lines over lines of 301 characters each taking several: some lines above the last.
    ASSERT_TRUE(journey.waitFor([&] {
        const int caret = text.caretOffset().value_or(size);
        return caret < size - 301 && caret > size - 301 * 60 && caretShows();
    })) << "caret " << text.caretOffset().value_or(-1) << " of " << size << ", first shown " << firstShown() << "\n"
        << journey.describe();
    const int afterPage = text.caretOffset().value_or(-1);
    ASSERT_TRUE(journey.display().keys(QStringLiteral("up")));
    ASSERT_TRUE(journey.waitFor([&] {
        const int caret = text.caretOffset().value_or(afterPage);
        return caret < afterPage && caret > afterPage - 302 && caretShows();
    })) << "caret " << text.caretOffset().value_or(-1) << " after " << afterPage << "\n"
        << journey.describe();
    EXPECT_TRUE(journey.isRunning());
}

}  // namespace
}  // namespace qv::notes
