#include <cstring>
#include <functional>
#include <span>

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include "Commands.h"
#include "Platform/FileNameCodec.h"
#include "Platform/TerminationSignals.h"

namespace {

// Every subcommand, by its table of verbs (Verbs.h).
struct Entry {
    qvctl::Subcommand (*verbs)();
    bool needsGui = false;  // true when it paints pixels through QtGui (fonts, image writers need no display)
};

const Entry kSubcommands[] = {
    {qvctl::bindingSubcommand},
    {qvctl::proposeSubcommand},
    {qvctl::notesSubcommand},
    {qvctl::textSubcommand},
    {qvctl::hotkeySubcommand},
    {qvctl::prefsSubcommand},
    {qvctl::signSubcommand},
    {qvctl::notifySubcommand},
    {qvctl::tokenSubcommand},
    {qvctl::paintSubcommand, true},
    {qvctl::windowsSubcommand},
    {qvctl::satelliteSubcommand},
    {qvctl::agentSubcommand},
    {qvctl::systemSettingSubcommand},
    {qvctl::dockSubcommand},
    {qvctl::thumbsSubcommand},
    {qvctl::gridSubcommand},
    {qvctl::panelSubcommand},
    {qvctl::inputSubcommand},
    {qvctl::lockSubcommand},
    {qvctl::editMenuSubcommand, true},
    {qvctl::snapSubcommand},
    {qvctl::switcherSubcommand},
    {qvctl::clipboardSubcommand},
    {qvctl::powerSubcommand},
    {qvctl::energySubcommand},
    {qvctl::explorerSubcommand},
    {qvctl::phonesSubcommand},
    {qvctl::onboardingSubcommand, true},
    {qvctl::updatesSubcommand},
    {qvctl::mimeSubcommand},
    {qvctl::handlersSubcommand},
    {qvctl::satellitesSubcommand},
};

// Verbs that work on the session's display (Qt's X11 platform, widgets), whatever their top-level subcommand
// needs otherwise.
struct DisplayVerb {
    const char* subcommand;
    const char* verb;
};

const DisplayVerb kDisplayVerbs[] = {
    {"snap", "monitor"},    {"snap", "live"},          {"snap", "run"},
    {"snap", "panel"},      {"snap", "pane"},          {"clipboard", "write"},
    {"clipboard", "paste"}, {"clipboard", "panel"},  // the history panel holds the session's keyboard
    {"clipboard", "live"},  {"switcher", "run"},       {"dock", "live"},
    {"energy", "run"},      {"explorer", "clipboard"}, {"explorer", "copy-contents"},
};

// Display verbs that end orderly on SIGTERM, SIGINT and SIGHUP (what they leave behind is removed): the signals are
// blocked before Qt starts its threads, and the verb routes them into its event loop.
const DisplayVerb kOrderlyQuitVerbs[] = {
    {"clipboard", "panel"},  // the dragged images' folder goes with the panel
    {"phones", "mount"},     // the mount goes, and the staged files are told, after SIGTERM
};

// Verbs that build widgets but draw them offscreen: they need a QApplication, never a display.
const DisplayVerb kOffscreenWidgetVerbs[] = {
    {"paint", "view"},
    {"paint", "menu"},
    {"paint", "drop"},
    {"paint", "print"},
    {"explorer", "listing-view"},
    {"explorer", "menu-keys"},
    {"explorer", "menu-layout"},
    {"explorer", "listing-menu"},
    {"explorer", "properties"},
    {"explorer", "set-flag"},
};

// Verbs that draw images offscreen and take options Qt would read as its own (--style): Qt is given the program's
// name alone.
const DisplayVerb kOffscreenImageVerbs[] = {
    {"explorer", "icon"},
    {"explorer", "folder-icon"},
};

bool matches(std::span<const DisplayVerb> verbs, int argc, char** argv)
{
    for (const auto& v : verbs)
        if (argc > 2 && std::strcmp(argv[1], v.subcommand) == 0 && std::strcmp(argv[2], v.verb) == 0)
            return true;
    return false;
}

bool needsDisplay(int argc, char** argv)
{
    for (const auto& v : kDisplayVerbs)
        if (argc > 2 && std::strcmp(argv[1], v.subcommand) == 0 && std::strcmp(argv[2], v.verb) == 0)
            return true;
    return false;
}

// Whether Qt's X11 platform will find a display: without one it aborts the process. Another platform chosen in the
// environment gives its own answer.
bool displayReachable()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith("xcb"))
        return true;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool reached = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return reached;
}

bool asksForHelp(int argc, char** argv)
{
    for (int i = 3; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return true;
    return false;
}

void printSubcommands(void (*print)(const QString&))
{
    print(QStringLiteral("usage: qvctl <subcommand> [args]; qvctl <subcommand> --help lists its verbs"));
    for (const auto& entry : kSubcommands) {
        const qvctl::Subcommand sub = entry.verbs();
        QStringList verbs = qvctl::verbNames(sub);
        verbs.removeDuplicates();
        verbs.removeAll(QString());
        print(QStringLiteral("  %1 %2   %3")
                  .arg(QString::fromLatin1(sub.name), verbs.isEmpty() ? QStringLiteral("ARGS...") : verbs.join(u'|'),
                       QString::fromUtf8(sub.summary)));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        printSubcommands(qvctl::err);
        return 2;
    }
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        printSubcommands(qvctl::out);
        return 0;
    }
    for (const auto& entry : kSubcommands) {
        const qvctl::Subcommand sub = entry.verbs();
        if (std::strcmp(argv[1], sub.name) != 0)
            continue;
        std::unique_ptr<QCoreApplication> app;
        if (matches(kOrderlyQuitVerbs, argc, argv) && !qv::platform::TerminationSignals::block())
            qvctl::err(QStringLiteral("qvctl: the termination signals could not be blocked"));
        if (needsDisplay(argc, argv) && !displayReachable()) {
            // The verb cannot run; its forms need no display.
            app = std::make_unique<QCoreApplication>(argc, argv);
            const QStringList args = qv::FileNameCodec::arguments(argc, argv, 2);
            if (asksForHelp(argc, argv))
                return qvctl::printVerbForms(sub, args);
            qvctl::err(
                QStringLiteral("qvctl %1 %2: needs the display of an X11 session, and none could be opened%3")
                    .arg(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]),
                         qEnvironmentVariableIsEmpty("DISPLAY") ? QStringLiteral(" (DISPLAY is not set)") : QString()));
            return 1;
        }
        if (needsDisplay(argc, argv)) {
            app = std::make_unique<QApplication>(argc, argv);
        } else if (matches(kOffscreenWidgetVerbs, argc, argv)) {
            if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
                qputenv("QT_QPA_PLATFORM", "offscreen");
            app = std::make_unique<QApplication>(argc, argv);
        } else if (matches(kOffscreenImageVerbs, argc, argv)) {
            if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
                qputenv("QT_QPA_PLATFORM", "offscreen");
            static int programOnly = 1;
            app = std::make_unique<QGuiApplication>(programOnly, argv);
            return qvctl::runSubcommand(sub, qv::FileNameCodec::arguments(argc, argv, 2));
        } else if (entry.needsGui) {
            if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
                qputenv("QT_QPA_PLATFORM", "offscreen");
            app = std::make_unique<QGuiApplication>(argc, argv);
        } else {
            app = std::make_unique<QCoreApplication>(argc, argv);
        }
        return qvctl::runSubcommand(sub, qv::FileNameCodec::arguments(argc, argv, 2));
    }
    qvctl::err(QStringLiteral("qvctl: unknown subcommand %1").arg(QString::fromLocal8Bit(argv[1])));
    printSubcommands(qvctl::err);
    return 2;
}
