#include <cmath>

#include <gtest/gtest.h>

#include "NotesCore/AutosaveScheduler.h"
#include "NotesCore/NotesSettings.h"
#include "NotesCore/SpellCheckingPolicy.h"
#include "NotesCore/TabClosePolicy.h"

using namespace qv;
using namespace qv::notes;
using namespace std::chrono_literals;

TEST(SpellCheckingPolicyTest, FileTypes)
{
    struct Case {
        const char* extension;
        std::optional<SpellCheckFileType> type;
    };
    const Case cases[] = {
        {"MD", SpellCheckFileType::md},
        {"markdown", SpellCheckFileType::md},
        {"TXT", SpellCheckFileType::txt},
        {"text", SpellCheckFileType::txt},
        {"srt", SpellCheckFileType::subtitles},
        {"VTT", SpellCheckFileType::subtitles},
        {"lrc", SpellCheckFileType::lrc},
        {"lic", SpellCheckFileType::lic},
        {"", SpellCheckFileType::other},
        {"rtf", SpellCheckFileType::other},
        {"JSON", std::nullopt},
        {"html", std::nullopt},
        {"diff", std::nullopt},
        {"url", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extension);
        const QString ext = QString::fromLatin1(c.extension);
        EXPECT_EQ(SpellCheckingPolicy::fileType(ext), c.type);
        EXPECT_EQ(SpellCheckingPolicy::isEligible(ext), c.type.has_value());
    }
    EXPECT_EQ(SpellCheckingPolicy::excludedExtensions().size(), 75);
    EXPECT_EQ(SpellCheckingPolicy::fileType(std::optional<QString>()), SpellCheckFileType::txt);
    EXPECT_EQ(SpellCheckingPolicy::fileType(std::optional<QString>("/home/a/README")), SpellCheckFileType::other);
    EXPECT_EQ(SpellCheckingPolicy::fileType(std::optional<QString>("/home/a/notes.Md")), SpellCheckFileType::md);
    // A dot-file's name is not an extension.
    struct Named {
        const char* path;
        std::optional<SpellCheckFileType> type;
    };
    const Named named[] = {
        {"/home/a/.bashrc", SpellCheckFileType::other}, {"/home/a/.env", SpellCheckFileType::other},
        {"/home/a/.notes.md", SpellCheckFileType::md},  {"/home/a/..hidden.json", std::nullopt},
        {"/home/a/archive.tar.sh", std::nullopt},
    };
    for (const auto& c : named) {
        SCOPED_TRACE(c.path);
        const std::optional<QString> path(QString::fromLatin1(c.path));
        EXPECT_EQ(SpellCheckingPolicy::fileType(path), c.type);
        EXPECT_EQ(SpellCheckingPolicy::isEligible(path), c.type.has_value());
    }
    EXPECT_TRUE(SpellCheckingPolicy::isEligible(std::optional<QString>()));
    EXPECT_FALSE(SpellCheckingPolicy::isEligible(std::optional<QString>("/src/main.CPP")));
    EXPECT_TRUE(SpellCheckingPolicy::checksWholeDocument(1048576));
    EXPECT_FALSE(SpellCheckingPolicy::checksWholeDocument(1048577));
}

TEST(SpellCheckingPolicyTest, EnabledPerTab)
{
    NotesSettings s;
    const std::optional<QString> untitled;
    const std::optional<QString> prose("/a/b.md");
    const std::optional<QString> data("/a/b.json");
    EXPECT_FALSE(SpellCheckingPolicy::isEnabled(s, untitled));  // switched off by default
    s.checksSpelling = true;
    EXPECT_TRUE(SpellCheckingPolicy::isEnabled(s, untitled));
    EXPECT_TRUE(SpellCheckingPolicy::isEnabled(s, prose));
    EXPECT_FALSE(SpellCheckingPolicy::isEnabled(s, data));
    s.spellCheckedTypes = {SpellCheckFileType::md};
    EXPECT_FALSE(SpellCheckingPolicy::isEnabled(s, untitled));
    EXPECT_TRUE(SpellCheckingPolicy::isEnabled(s, prose));
    s.spellCheckedTypes.clear();
    EXPECT_FALSE(SpellCheckingPolicy::isEnabled(s, untitled));
    EXPECT_FALSE(SpellCheckingPolicy::isEligible(QStringLiteral("md"), {}));
    EXPECT_TRUE(SpellCheckingPolicy::isEligible(QStringLiteral("md"), {SpellCheckFileType::md}));
}

TEST(TabClosePolicyTest, Gesture)
{
    using TabClosePolicy::Gesture;
    const QRectF button(10, 20, 14, 16);
    EXPECT_EQ(TabClosePolicy::gesture(QPointF(10, 20), button), Gesture::window);
    EXPECT_EQ(TabClosePolicy::gesture(QPointF(15, 30), button), Gesture::window);
    EXPECT_EQ(TabClosePolicy::gesture(QPointF(24, 36), button), Gesture::tab);
    EXPECT_EQ(TabClosePolicy::gesture(QPointF(23.9, 20), button), Gesture::window);
    EXPECT_EQ(TabClosePolicy::gesture(QPointF(9.9, 25), button), Gesture::tab);
    EXPECT_EQ(TabClosePolicy::gesture(std::nullopt, button), Gesture::tab);
    EXPECT_EQ(TabClosePolicy::gesture(QPointF(15, 30), std::nullopt), Gesture::tab);
}

TEST(TabClosePolicyTest, Dispositions)
{
    using namespace TabClosePolicy;
    struct Case {
        Gesture gesture;
        bool dirty;
        bool file;
        CloseTabBehavior behavior;
        bool keeps;
        Disposition expected;
    };
    const auto ask = CloseTabBehavior::ask;
    const auto silent = CloseTabBehavior::keepDraftSilently;
    const Case cases[] = {
        {Gesture::window, true, false, ask, false, Disposition::keepLive},
        {Gesture::window, true, true, silent, true, Disposition::keepLive},
        {Gesture::window, false, true, ask, true, Disposition::keepLive},
        {Gesture::window, false, false, silent, true, Disposition::discard},
        {Gesture::tab, false, true, ask, true, Disposition::discard},
        {Gesture::tab, false, false, silent, true, Disposition::discard},
        {Gesture::tab, true, false, ask, false, Disposition::ask},
        {Gesture::tab, true, true, silent, true, Disposition::markClosed},
        {Gesture::tab, true, true, silent, false, Disposition::discard},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        EXPECT_EQ(disposition(c.gesture, c.dirty, c.file, c.behavior, c.keeps), c.expected);
    }
    EXPECT_EQ(disposition(Answer::save), Disposition::discard);
    EXPECT_EQ(disposition(Answer::dontSave), Disposition::discard);
    EXPECT_EQ(disposition(Answer::cancel), std::nullopt);
}

TEST(AutosaveSchedulerTest, DebouncesAndFiresOnce)
{
    const SteadyClock::time_point t0{};
    auto at = [&](double seconds) {
        return t0 + std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(seconds));
    };
    int fired = 0;
    AutosaveScheduler scheduler(1s, [&] { ++fired; });
    EXPECT_EQ(scheduler.delay(), 1s);
    EXPECT_FALSE(scheduler.hasPendingChange());

    scheduler.textChanged(at(10.0));
    scheduler.flushIfDue(at(10.5));
    scheduler.flushIfDue(at(10.99));
    EXPECT_EQ(fired, 0);
    scheduler.flushIfDue(at(11.0));
    EXPECT_EQ(fired, 1);
    scheduler.flushIfDue(at(12.0));
    EXPECT_EQ(fired, 1);

    scheduler.textChanged(at(10.0));
    scheduler.textChanged(at(10.8));
    scheduler.flushIfDue(at(11.5));
    EXPECT_EQ(fired, 1);
    scheduler.flushIfDue(at(11.8));
    EXPECT_EQ(fired, 2);

    // A clock that went back waits for the period on the new values.
    scheduler.textChanged(at(20.0));
    scheduler.flushIfDue(at(15.0));
    EXPECT_EQ(fired, 2);
    scheduler.flushIfDue(at(21.0));
    EXPECT_EQ(fired, 3);
}

// Keys every half second never leave the one-second pause: the draft is written once the typing has gone on for
// the longest wait, and the next burst is measured from its own first key.
TEST(AutosaveSchedulerTest, SteadyTypingIsWrittenAfterTheLongestWait)
{
    const SteadyClock::time_point t0{};
    auto at = [&](double seconds) {
        return t0 + std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(seconds));
    };
    QList<double> firedAt;
    double now = 0;
    AutosaveScheduler scheduler(
        1s, [&] { firedAt.append(now); }, 3s);
    EXPECT_EQ(scheduler.longestWait(), 3s);
    for (now = 10.0; now <= 17.0; now += 0.25) {
        if (std::fmod(now, 0.5) == 0)
            scheduler.textChanged(at(now));
        scheduler.flushIfDue(at(now));
    }
    EXPECT_EQ(firedAt, (QList<double>{13.0, 16.5}));
    EXPECT_TRUE(scheduler.hasPendingChange());
    // The production default is a few seconds, so a crash during steady typing loses no more than that.
    EXPECT_LE(AutosaveScheduler::defaultLongestWait, 5s);
}

TEST(AutosaveSchedulerTest, FlushNowAndChangesFromTheCallback)
{
    int fired = 0;
    AutosaveScheduler* self = nullptr;
    AutosaveScheduler scheduler(1s, [&] {
        ++fired;
        self->textChanged(SteadyClock::time_point{} + 5s);
    });
    self = &scheduler;
    scheduler.flushNow();
    EXPECT_EQ(fired, 0);
    scheduler.textChanged(SteadyClock::time_point{});
    scheduler.flushNow();
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(scheduler.hasPendingChange());  // the change made while firing is kept
}
