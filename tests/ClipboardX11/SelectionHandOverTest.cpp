// A copy whose owner gives the selection to the next copy while one of our conversions is on its way to it: the order
// of the events is driven by two owners, one holding the request until the other has taken the selection, not by
// time.

#include <QDateTime>
#include <QProcess>

#include <gtest/gtest.h>

#include "Clipboard/PasteboardWatcher.h"
#include "ClipboardX11/SystemPasteboardReader.h"
#include "Common/SessionDisplay.h"
#include "Common/WaitUntil.h"
#include "QvTestPaths.h"

namespace qv::clipboard {
namespace {

using namespace std::chrono_literals;
using qv::test::waitUntil;

// A qv-clipowner offering one text, told what to do by lines on its stdin.
class TextOwner final {
public:
    explicit TextOwner(QStringList args)
    {
        m_process.start(CLIPOWNER_PATH, args);
        m_started = saidLine("owner ");
    }
    ~TextOwner()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    bool started() const { return m_started; }
    bool saidLine(const QByteArray& prefix)
    {
        const QByteArray line = '\n' + prefix;
        const auto said = [&] { return m_said.startsWith(prefix) || m_said.contains(line); };
        return waitUntil([&] {
                   m_said += m_process.readAllStandardOutput();
                   return said() || m_process.state() == QProcess::NotRunning;
               })
               && said();
    }
    void tell(const QByteArray& line) { m_process.write(line + "\n"); }
    QByteArray said()
    {
        m_said += m_process.readAllStandardOutput();
        return m_said;
    }

private:
    QProcess m_process;
    QByteArray m_said;
    bool m_started = false;
};

// A reader and its watcher as the agent runs them, with the texts captured in order. The bounds are beyond the
// test's own: a read that waited for a silent owner's bound fails the test.
class Capturing final {
public:
    Capturing()
    {
        auto options = SystemPasteboardReader::defaultOptions();
        options.inactivityTimeout = 10min;
        options.overallTimeout = 10min;
        options.setupTimeout = 30s;
        auto started = SystemPasteboardReader::start({}, options);
        if (!started)
            return;
        m_reader = *started;
        m_watcher = std::make_unique<PasteboardWatcher>(m_reader, 1h, [] { return QDateTime::currentDateTimeUtc(); });
        QObject::connect(m_watcher.get(), &PasteboardWatcher::captured, [this](const ClipboardItem& item) {
            if (const auto* text = std::get_if<payload::Text>(&item.payload()))
                m_texts.append(text->text);
        });
        m_watcher->start();
    }
    /// Whether the reader started and changes are announced.
    bool announced() const { return m_watcher && m_watcher->isAnnounced(); }
    const QStringList& texts() const { return m_texts; }
    std::string joined() const { return m_texts.join(u'|').toStdString(); }
    qint64 missed() const { return m_watcher->missedChanges(); }

private:
    std::shared_ptr<SystemPasteboardReader> m_reader;
    std::unique_ptr<PasteboardWatcher> m_watcher;
    QStringList m_texts;
};

// A conversion that reached the owner before the next copy took the selection is answered by that owner alone: its
// text is the first copy's and is captured; one asked after the change would go to the next owner, so a copy whose
// targets came after the change is not read further. An owner that refuses or ends after the change holds nothing up:
// the next copy is read at once, far within the reader's bound for a silent owner.
TEST(SelectionHandOverTest, AnAnswerOnItsWayWhenTheNextCopyTookTheSelectionIsTheFirstCopys)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    struct Case {
        const char* name;
        const char* handOverOn;
        const char* then;
        QStringList captured;
        // Changes read in part only: after a refusal, the other text targets the owner offered would be asked of the
        // next owner.
        qint64 missed;
    };
    const Case cases[] = {
        {"the text answered after the change", "UTF8_STRING", "answer", {"first copy", "second copy"}, 0},
        {"the text refused after the change", "UTF8_STRING", "refuse", {"second copy"}, 1},
        {"the owner ended before answering", "UTF8_STRING", "end", {"second copy"}, 1},
        {"the targets answered after the change", "TARGETS", "answer", {"second copy"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Capturing capturing;
        ASSERT_TRUE(capturing.announced());
        TextOwner first({QStringLiteral("--text"), QStringLiteral("first copy"), QStringLiteral("--hold"),
                         QString::fromLatin1(c.handOverOn)});
        ASSERT_TRUE(first.started());
        ASSERT_TRUE(first.saidLine("holding "));
        // Once it says it owns, the server has counted the change: the reader hears of it before any answer.
        TextOwner second({QStringLiteral("--text"), QStringLiteral("second copy")});
        ASSERT_TRUE(second.started());
        first.tell(c.then);
        ASSERT_TRUE(waitUntil([&] { return capturing.texts().contains(QStringLiteral("second copy")); }))
            << capturing.joined();
        EXPECT_EQ(capturing.joined(), c.captured.join(u'|').toStdString());
        EXPECT_EQ(capturing.missed(), c.missed) << first.said().toStdString() << "--" << second.said().toStdString();
    }
}

// Copies that come and go while an earlier copy's answer is still awaited are each asked the moment they own the
// selection, not after that answer: every copy whose owner answered while it owned is captured, in the order of the
// copies. Each later copy takes the selection only once the one before it sent its text, and the first answers last.
TEST(SelectionHandOverTest, CopiesMadeWhileAnEarlierOneIsStillReadAreEachReadWhileTheyOwn)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    for (const int behind : {1, 5}) {
        SCOPED_TRACE(behind);
        Capturing capturing;
        ASSERT_TRUE(capturing.announced());
        QStringList copied{QStringLiteral("held copy")};
        TextOwner held(
            {QStringLiteral("--text"), copied.front(), QStringLiteral("--hold"), QStringLiteral("UTF8_STRING")});
        ASSERT_TRUE(held.started());
        ASSERT_TRUE(held.saidLine("holding "));
        std::vector<std::unique_ptr<TextOwner>> later;
        for (int i = 0; i < behind; ++i) {
            copied.append(QStringLiteral("later copy %1").arg(i));
            // Taking the selection ends the owner before.
            later.push_back(std::make_unique<TextOwner>(QStringList{QStringLiteral("--text"), copied.back()}));
            ASSERT_TRUE(later.back()->started());
            ASSERT_TRUE(later.back()->saidLine("sent UTF8_STRING")) << later.back()->said().toStdString();
        }
        held.tell("answer");
        ASSERT_TRUE(waitUntil([&] { return capturing.texts().size() >= copied.size(); })) << capturing.joined();
        EXPECT_EQ(capturing.joined(), copied.join(u'|').toStdString());
        EXPECT_EQ(capturing.missed(), 0);
    }
}

}  // namespace
}  // namespace qv::clipboard
