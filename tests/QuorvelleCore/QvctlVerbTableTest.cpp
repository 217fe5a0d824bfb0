// qvctl in one form: every subcommand's --help names every verb of its table, and every subcommand exits 2 for a line
// that is wrong (an unknown verb, a missing or malformed argument, a number that is not finite or out of range).

#include <algorithm>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "Common/Qvctl.h"
#include <gtest/gtest.h>

namespace {

using qv::test::qvctl;

struct VerbTableCase {
    const char* subcommand;
    // The verbs its table holds today; empty for a subcommand that takes its arguments without a verb.
    QStringList verbs;
    // One line after the subcommand's name that is wrong before anything runs.
    QStringList malformed;
};

const VerbTableCase kVerbTableCases[] = {
    {"binding", {}, {"{}", "extra"}},
    {"propose", {}, {}},
    {"notes", {"detect", "roundtrip", "count", "find", "draft-save"}, {"find", "FILE", "a", "--first", "-1"}},
    {"text", {}, {"--language"}},
    {"hotkey", {"listen"}, {"listen", "nobody", "{}"}},
    {"prefs", {"get", "put", "rerur"}, {"get"}},
    {"sign", {}, {"--name", "n"}},
    {"notify", {"post", "watch"}, {"post", "name"}},
    {"token", {"rotate"}, {"rotate", "now"}},
    {"paint", {"replay", "doc", "pixel", "info", "print", "glyph", "view", "menu", "drop"}, {"pixel", "FILE.png", "1"}},
    {"windows", {"list", "frame", "watch"}, {"frame", "1", "nan", "0", "10", "10"}},
    {"satellite", {"plan", "install", "installed"}, {"plan", "{"}},
    {"agent", {"login-item", "relaunch"}, {"relaunch", "--give-up-after", "inf"}},
    {"system-setting", {"apply", "restore", "restore-all", "applied"}, {"restore-all", "now"}},
    {"dock",
     {"list", "pin", "unpin", "edge", "screen", "icon-at", "hover", "placement", "settings", "frontmost",
      "double-click", "panel-size", "snapshot", "listen", "attempt-open", "live"},
     {"attempt-open", "--usable-at", "nan"}},
    {"thumbs", {"size", "cache", "capture", "actions", "gesture"}, {"size", "1", "1", "1", "1", "nan"}},
    {"grid", {"metrics", "hit", "buttons", "cell", "fitted", "host"}, {"metrics", "7", "inf", "150", "12", "1200"}},
    {"panel", {"place"}, {"place", "1", "1", "1", "1", "1", "1", "0", "0", "1e400", "1"}},
    {"input", {"watch"}, {"watch", "--everything"}},
    {"lock", {"watch"}, {"watch", "now"}},
    {"editmenu", {}, {"extra"}},
    {"snap",
     {"zone-rect", "hit-test",     "grid-zone",     "thumb",       "thumb-restore",
      "catalog",   "edge-target",  "edge-layout",   "strip",       "placement",
      "proximity", "editor",       "from-layout",   "drag",        "mission-control",
      "dividers",  "move-divider", "strip-frame",   "strip-axis",  "group-action",
      "groups",    "engine",       "frame-differs", "holds-place", "title-bar",
      "monitor",   "live",         "panel",         "run",         "assist-candidates",
      "pane",      "settings",     "fitting",       "claims",      "describe",
      "layouts",   "selection"},
     {"title-bar", "nan", "0"}},
    {"switcher",
     {"entries", "session", "decide", "release", "watched", "escape", "settings", "tap", "propose", "run"},
     {"decide", "nan", "8"}},
    {"clipboard",
     {"item",       "merge",  "looks-like-url", "budget",     "store",      "settings", "filter",   "shortcut-index",
      "status-key", "origin", "anchor",         "panel-size", "image-type", "watch",    "snapshot", "image-size",
      "classify",   "write",  "paste",          "panel",      "live",       "encode",   "free-name"},
     {"paste", "--delay", "nan"}},
    {"power",
     {"request", "status", "policy", "engine", "blocker", "reading", "thermal", "hold", "call", "daemon-sim"},
     {"request", "encode", "{\"allowBattery\":true}"}},
    {"energy", {"settings", "decide", "registrar", "client", "backoff", "state-line", "run"}, {"backoff", "inf"}},
    {"explorer",
     {"path",
      "map-error",
      "name",
      "blank-image",
      "resolve",
      "phone-location",
      "orient",
      "text",
      "writable",
      "scenario",
      "fs",
      "watch",
      "coalesce",
      "op zip",
      "archive-name",
      "copy-path",
      "tally",
      "transfer-candidates",
      "eject-traits",
      "op restore",
      "trash",
      "describe",
      "sanitize",
      "capitalize",
      "details",
      "content-class",
      "shortcut",
      "listing",
      "system-path",
      "metadata-name",
      "header-checkbox",
      "drives",
      "columns",
      "capacity",
      "zoom",
      "group",
      "selection",
      "section-index",
      "settings",
      "window-layout",
      "status-text",
      "space-switch",
      "nav",
      "crumbs",
      "complete",
      "selection-kind",
      "pick-target",
      "keymap",
      "click-modifier",
      "arrow-modifier",
      "grid-cursor",
      "drop-effect",
      "favorites-reorder",
      "grid-metrics",
      "thumbnail",
      "thumbstore",
      "rotate",
      "orientation",
      "op copy",
      "op move",
      "op delete",
      "recents",
      "tree",
      "tree-policy",
      "search",
      "zip-index",
      "engine-kind",
      "template",
      "icon-choices",
      "quick-actions",
      "quick-action-command",
      "commands",
      "context-menu",
      "command-bar",
      "ribbon"},
     {"zoom", "--from", "list", "--scroll", "nan"}},
    {"mime", {"default"}, {"default"}},
    {"handlers", {"make-default", "restore"}, {"make-default", "explorer"}},
    {"satellites", {"pick-folder", "persist", "drafts", "forget-draft", "trash-status"}, {"pick-folder", "now"}},
};

/// The lines of `qvctl SUB --help` that give a form of a verb, without their indent.
QStringList formLines(const QString& help, const QString& subcommand)
{
    QStringList forms;
    const QString head = QStringLiteral("  qvctl ") + subcommand;
    for (const QString& line : help.split(u'\n'))
        if (line.startsWith(head + u' ') || line == head)
            forms << line.mid(head.size() + 1);
    return forms;
}

TEST(QvctlVerbTableTest, HelpNamesEveryVerbOfEachSubcommand)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const VerbTableCase& c : kVerbTableCases) {
        const QString subcommand = QString::fromLatin1(c.subcommand);
        SCOPED_TRACE(c.subcommand);
        const auto r = qvctl({subcommand, QStringLiteral("--help")}, &dir);
        EXPECT_EQ(r.exitCode, 0) << qPrintable(r.err);
        EXPECT_TRUE(r.out.startsWith(QStringLiteral("usage: qvctl ") + subcommand + u' ')) << qPrintable(r.out);
        const QStringList forms = formLines(r.out, subcommand);
        EXPECT_FALSE(forms.isEmpty()) << qPrintable(r.out);
        for (const QString& verb : c.verbs) {
            const bool named = std::any_of(forms.begin(), forms.end(), [&verb](const QString& form) {
                return form == verb || form.startsWith(verb + u' ');
            });
            EXPECT_TRUE(named) << qPrintable(verb) << " is missing from\n" << qPrintable(r.out);
        }
    }
}

TEST(QvctlVerbTableTest, AWrongLineExitsWithTwoInEverySubcommand)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const VerbTableCase& c : kVerbTableCases) {
        const QString subcommand = QString::fromLatin1(c.subcommand);
        SCOPED_TRACE(qPrintable(subcommand + u' ' + c.malformed.join(u' ')));
        const auto r = qvctl(QStringList{subcommand} + c.malformed, &dir);
        EXPECT_EQ(r.exitCode, 2) << qPrintable(r.err);
        EXPECT_TRUE(r.out.isEmpty()) << qPrintable(r.out);
        EXPECT_TRUE(r.err.contains(QStringLiteral("qvctl ") + subcommand)) << qPrintable(r.err);
        if (c.verbs.isEmpty())
            continue;
        const auto unknown = qvctl({subcommand, QStringLiteral("frobnicate")}, &dir);
        EXPECT_EQ(unknown.exitCode, 2);
        EXPECT_TRUE(unknown.err.startsWith(QStringLiteral("qvctl %1: unknown subcommand frobnicate\n").arg(subcommand)))
            << qPrintable(unknown.err);
        const auto none = qvctl({subcommand}, &dir);
        EXPECT_EQ(none.exitCode, 2);
        EXPECT_TRUE(none.out.isEmpty()) << qPrintable(none.out);
    }
}

// A number that is not finite, or beyond what the verb takes, is refused with a one-line reason: never read as
// something, never printed back as null.
TEST(QvctlVerbTableTest, NumbersThatAreNotFiniteOrInRangeAreRefused)
{
    const QStringList cases[] = {
        {"explorer", "zoom", "--from", "list", "--magnify", "inf"},
        {"explorer", "zoom", "--from", "list", "--scroll", "1e7"},
        {"explorer", "capacity", "nan", "5"},
        {"explorer", "header-checkbox", "1", "x"},
        {"windows", "frame", "1", "0", "0", "1e300", "10"},
        {"agent", "relaunch", "--give-up-after", "86401"},
        {"thumbs", "size", "1", "1", "inf", "1", "1"},
        {"notes", "find", "FILE", "a", "--first", "1e400"},
        {"dock", "attempt-open", "--usable-at", "101"},
        {"snap", "title-bar", "0", "inf"},
        {"clipboard", "panel-size", "nan"},
        {"grid", "fitted", "1", "1", "0", "0", "nan", "1"},
        {"energy", "backoff", "1001"},
    };
    for (const QStringList& args : cases) {
        SCOPED_TRACE(qPrintable(args.join(u' ')));
        const auto r = qvctl(args);
        EXPECT_EQ(r.exitCode, 2) << qPrintable(r.err);
        EXPECT_TRUE(r.out.isEmpty()) << qPrintable(r.out);
        EXPECT_FALSE(r.err.trimmed().isEmpty());
    }
}

TEST(QvctlVerbTableTest, TheTopLevelHelpNamesEverySubcommand)
{
    const auto r = qvctl({QStringLiteral("--help")});
    EXPECT_EQ(r.exitCode, 0);
    for (const VerbTableCase& c : kVerbTableCases)
        EXPECT_TRUE(r.out.contains(QStringLiteral("\n  %1 ").arg(QString::fromLatin1(c.subcommand)))) << c.subcommand;
    const auto unknown = qvctl({QStringLiteral("frobnicate")});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_TRUE(unknown.err.startsWith(QStringLiteral("qvctl: unknown subcommand frobnicate\n")))
        << qPrintable(unknown.err);
    EXPECT_EQ(qvctl({}).exitCode, 2);
}

// A verb that works on the session's display says it needs one and exits 1 where there is none, instead of Qt
// aborting the process; its --help needs no display.
TEST(QvctlVerbTableTest, DisplayVerbsWithoutADisplaySaySoAndTheirHelpStillWorks)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    const auto run = [&env](const QStringList& args) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QVCTL_PATH, args);
        EXPECT_TRUE(p.waitForFinished(60000));
        return qv::test::QvctlResult{p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                                     QString::fromUtf8(p.readAllStandardOutput()),
                                     QString::fromUtf8(p.readAllStandardError())};
    };
    const QStringList lines[] = {
        {"explorer", "clipboard", "read"},
        {"explorer", "copy-contents"},
        {"snap", "monitor"},
        {"clipboard", "paste"},
        {"switcher", "run"},
    };
    for (const QStringList& line : lines) {
        SCOPED_TRACE(qPrintable(line.join(u' ')));
        const auto r = run(line);
        EXPECT_EQ(r.exitCode, 1) << qPrintable(r.err);
        EXPECT_TRUE(r.out.isEmpty()) << qPrintable(r.out);
        EXPECT_EQ(r.err, QStringLiteral("qvctl %1 %2: needs the display of an X11 session, and none could be opened "
                                        "(DISPLAY is not set)\n")
                             .arg(line[0], line[1]));
        const auto help = run({line[0], line[1], QStringLiteral("--help")});
        EXPECT_EQ(help.exitCode, 0) << qPrintable(help.err);
        EXPECT_TRUE(help.out.startsWith(QStringLiteral("usage: qvctl %1 %2").arg(line[0], line[1])))
            << qPrintable(help.out);
    }
}

}  // namespace
