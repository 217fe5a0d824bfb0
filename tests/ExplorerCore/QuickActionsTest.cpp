// Quick actions: which desktop entries are actions, the per-folder cache, the types an action takes, and the
// argument vectors that run it (every file its own argument, nothing on standard input).
#include <array>

#include <sys/stat.h>

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "ExplorerCore/QuickActions.h"
#include "Platform/DesktopEntry.h"
#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/Satellites/SatelliteDesktopEntry.h"

using namespace qv::explorer;

namespace {

void writeFile(const QString& path, const QByteArray& contents, std::optional<QDateTime> modified = std::nullopt)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(contents), contents.size());
    ASSERT_TRUE(file.flush());
    if (modified) {
        ASSERT_TRUE(file.setFileTime(*modified, QFileDevice::FileModificationTime));
    }
}

QStringList titles(const QList<QuickAction>& actions)
{
    QStringList out;
    for (const QuickAction& action : actions)
        out.append(action.title);
    return out;
}

TEST(QuickActionsTest, OnlyReadableApplicationEntriesAreListedByFileName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString d = dir.path();
    writeFile(d + u"/b.desktop"_qs, "[Desktop Entry]\nType=Application\nName=Shrink\nMimeType=image/png;image/jpeg;\n"
                                    "Exec=\"/opt/my tools/shrink\" --fast %F\n");
    writeFile(d + u"/a.desktop"_qs, "[Desktop Entry]\nType=Application\nName=Count\nName[pt]=Contar\nExec=wc %f\n");
    writeFile(d + u"/no-exec.desktop"_qs, "[Desktop Entry]\nType=Application\nName=Nothing to run\n");
    writeFile(d + u"/broken.desktop"_qs, "[Desktop Entry]\nType=Application\nName=Broken\nExec=run \"open\n");
    writeFile(d + u"/shell.desktop"_qs, "[Desktop Entry]\nType=Application\nName=Shell\nExec=run $(rm -rf ~)\n");
    writeFile(d + u"/link.desktop"_qs, "[Desktop Entry]\nType=Link\nName=Link\nURL=https://example.org\n");
    writeFile(d + u"/hidden.desktop"_qs, "[Desktop Entry]\nType=Application\nName=Hidden\nExec=x\nHidden=true\n");
    writeFile(d + u"/notes.txt"_qs, "[Desktop Entry]\nType=Application\nName=Text\nExec=x\n");
    qputenv("LC_ALL", "C");
    QuickActions actions;
    const auto listed = actions.list(d);
    ASSERT_EQ(titles(listed), (QStringList{u"Count"_qs, u"Shrink"_qs}));
    EXPECT_EQ(listed[1].url, d + u"/b.desktop"_qs);
    EXPECT_EQ(listed[1].sendFileTypes, (QStringList{u"image/png"_qs, u"image/jpeg"_qs}));
    EXPECT_EQ(listed[1].exec, (QStringList{u"/opt/my tools/shrink"_qs, u"--fast"_qs, u"%F"_qs}));
    EXPECT_EQ(QuickActions::read(d + u"/no-exec.desktop"_qs), std::nullopt);
    EXPECT_EQ(QuickActions::read(d + u"/missing.desktop"_qs), std::nullopt);
    EXPECT_TRUE(actions.list(d + u"/missing"_qs).isEmpty());
    qunsetenv("LC_ALL");
}

TEST(QuickActionsTest, TheCacheIsReadAgainWhenADefinitionOrTheNamesChange)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString d = dir.path();
    const QDateTime first = QDateTime::fromSecsSinceEpoch(1'700'000'000);
    writeFile(d + u"/a.desktop"_qs, "[Desktop Entry]\nType=Application\nName=Before\nExec=x %F\n", first);
    qputenv("LC_ALL", "C");
    QuickActions actions;
    EXPECT_EQ(titles(actions.list(d)), QStringList{u"Before"_qs});

    // Same size and time: the cached list answers.
    writeFile(d + u"/a.desktop"_qs, "[Desktop Entry]\nType=Application\nName=Stayed\nExec=x %F\n", first);
    EXPECT_EQ(titles(actions.list(d)), QStringList{u"Before"_qs});
    // A new modification time is read again.
    writeFile(d + u"/a.desktop"_qs, "[Desktop Entry]\nType=Application\nName=Changed\nExec=x %F\n", first.addSecs(5));
    EXPECT_EQ(titles(actions.list(d)), QStringList{u"Changed"_qs});
    // So is a new name.
    writeFile(d + u"/0.desktop"_qs, "[Desktop Entry]\nType=Application\nName=Added\nExec=y\n", first);
    EXPECT_EQ(titles(actions.list(d)), (QStringList{u"Added"_qs, u"Changed"_qs}));
    ASSERT_TRUE(QFile::remove(d + u"/0.desktop"_qs));
    EXPECT_EQ(titles(actions.list(d)), QStringList{u"Changed"_qs});
    qunsetenv("LC_ALL");
}

TEST(QuickActionsTest, TheTypesAnActionTakes)
{
    const auto action = [](QStringList types) { return QuickAction{u"/a.desktop"_qs, u"A"_qs, types, {u"a"_qs}}; };
    using Types = QList<std::optional<QString>>;
    const std::optional<QString> none;
    const QString any = QString::fromLatin1(QuickAction::anyItemType);
    struct Case {
        const char* what;
        QStringList accepted;
        Types items;
        bool accepts;
    };
    const std::array cases{
        Case{"no items", {u"text/plain"_qs}, {}, false},
        Case{"no types", {}, {u"text/plain"_qs}, false},
        Case{"equal", {u"image/png"_qs, u"text/plain"_qs}, {u"text/plain"_qs, u"image/png"_qs}, true},
        Case{"one refused", {u"text/plain"_qs}, {u"text/plain"_qs, u"image/png"_qs}, false},
        Case{"any item", {any}, {u"image/png"_qs, none}, true},
        Case{"unknown type as any item", {any, u"text/plain"_qs}, {none}, true},
        Case{"unknown type refused", {u"text/plain"_qs}, {none}, false},
        Case{"inherits", {u"text/plain"_qs}, {u"text/x-csrc"_qs}, true},
        Case{"does not inherit", {u"text/x-csrc"_qs}, {u"text/plain"_qs}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(action(c.accepted).accepts(c.items, QuickAction::mimeConforms), c.accepts) << c.what;
    EXPECT_FALSE(action({u"text/plain"_qs}).accepts({u"text/x-csrc"_qs}, {})) << "no conformance test";
}

TEST(QuickActionsTest, EveryFileReachesTheActionAsOneArgument)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString d = dir.path();
    const QString recorder = d + u"/record"_qs;
    // Writes each argument NUL-terminated, and whatever arrives on standard input.
    writeFile(recorder,
              "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$0.args\"\ncat > \"$0.stdin\"\n");
    ASSERT_EQ(::chmod(qv::FileNameCodec::encode(recorder).constData(), 0755), 0);
    writeFile(d + u"/record.desktop"_qs, "[Desktop Entry]\nType=Application\nName=Record\nMimeType=text/plain;\nExec="
                                             + qv::SatelliteDesktopEntry::execArgument(recorder).toUtf8() + " %F\n");
    const QStringList files{d + u"/one.txt"_qs, d + u"/two\ninjected.txt"_qs, d + u"/three"_qs};
    const auto action = QuickActions::read(d + u"/record.desktop"_qs);
    ASSERT_TRUE(action);
    const auto runs = QuickActions::command(*action, files);
    ASSERT_TRUE(runs);
    ASSERT_EQ(runs->size(), 1);
    EXPECT_EQ(runs->first(), (QuickActions::Run{recorder, files}));

    QProcess p;
    p.start(runs->first().program, runs->first().arguments);
    ASSERT_TRUE(p.waitForStarted(60000));
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0);
    QFile args(recorder + u".args"_qs);
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    QList<QByteArray> received = args.readAll().split('\0');
    ASSERT_EQ(received.takeLast(), QByteArray());
    ASSERT_EQ(received.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(QString::fromUtf8(received[i]), files[i]);
    QFile input(recorder + u".stdin"_qs);
    ASSERT_TRUE(input.open(QIODevice::ReadOnly));
    EXPECT_TRUE(input.readAll().isEmpty()) << "nothing on standard input";

    // %f runs once per file.
    const QuickAction each{u"/e.desktop"_qs, u"E"_qs, {}, {u"tool"_qs, u"--in"_qs, u"%f"_qs}};
    EXPECT_EQ(QuickActions::command(each, files.mid(0, 2)),
              (QList<QuickActions::Run>{{u"tool"_qs, {u"--in"_qs, files[0]}}, {u"tool"_qs, {u"--in"_qs, files[1]}}}));
}

TEST(QuickActionsTest, ExecLinesTheInstallerWritesSplitBackIntoTheirArguments)
{
    const QStringList arguments{u"/opt/Quorvelle Notes/bin/notes"_qs,
                                u"plain"_qs,
                                u"quote\"back\\slash"_qs,
                                u"$HOME `cmd` 100%"_qs,
                                u"tab\tnew\nline"_qs,
                                u" leading space"_qs,
                                u"semi;colon'apos"_qs,
                                QString()};
    QStringList written;
    for (const QString& argument : arguments)
        written.append(qv::SatelliteDesktopEntry::execArgument(argument));
    const auto entry = qv::platform::DesktopEntry::parse("[Desktop Entry]\nExec=" + written.join(u' ').toUtf8() + "\n");
    const auto split = qv::platform::DesktopEntry::splitExec(entry.value(u"Exec"_qs).value_or(QString()));
    ASSERT_TRUE(split);
    const auto runs = qv::platform::DesktopEntry::expandExec(*split, {});
    ASSERT_TRUE(runs);
    EXPECT_EQ(*runs, QList<QStringList>{arguments});
}

}  // namespace
