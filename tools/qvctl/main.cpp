#include <cstring>
#include <functional>
#include <span>

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>

#include "Commands.h"
#include "Platform/TerminationSignals.h"

namespace {

struct Subcommand {
    const char* name;
    int (*run)(const QStringList&);
    const char* usage;
    bool needsGui = false;  // true when it paints pixels through QtGui (fonts, image writers need no display)
};

const Subcommand kSubcommands[] = {
    {"binding", qvctl::binding, "binding JSON            display text of a key binding, or \"undecodable\""},
    {"propose", qvctl::propose,
     "propose JSON            recorder judgement of "
     "{\"key\",\"modifiers\",\"current\"?,\"owner\",\"action\",\"claims\"?}"},
    {"notes", qvctl::notes,
     "notes detect|roundtrip|count FILE | find FILE NEEDLE [opts] | draft-save DIR TEXT   the text editor's model"},
    {"text", qvctl::text, "text KEY [--language L] localized text of a key (the key itself when no table has it)"},
    {"hotkey", qvctl::hotkey,
     "hotkey listen OWNER/ACTION BINDING_JSON   grab a global hot key, print \"fired OWNER/ACTION\" at each press"},
    {"prefs", qvctl::prefs, "prefs get KEY | put KEY JSON | rerur   the shared suite domain (put announces the key)"},
    {"sign", qvctl::sign,
     "sign --key-hex K --name N --nonce HEX --ts MS --payload JSON   MAC of a signed notification, in hex"},
    {"notify", qvctl::notify,
     "notify post NAME JSON | watch NAME   signed notifications (watch prints each verified payload)"},
    {"token", qvctl::token, "token rotate            replace the session key"},
    {"paint", qvctl::paint,
     "paint replay SCRIPT.json --size WxH [--fill RRGGBBAA] --out OUT.png   replay paint tool, shape, selection and "
     "text events and transforms; paint doc SCRIPT.json --size WxH [--fill RRGGBBAA] [--out OUT.png]   run document "
     "operations, one JSON line per step; paint pixel FILE X Y [W H]   pixels of an image file; paint info FILE   "
     "format, size and resolution of an image file as JSON; paint print IMAGE --pdf OUT.pdf [--page WxH] "
     "[--margins PT]   one printed page; paint glyph KIND NAME "
     "--size PT [--width W] [--scale B] [--no-symbols] --out OUT.png   a paint glyph's alpha mask; paint view "
     "SCRIPT.json --zoom PERMILLE ... --out OUT.png   one frame of the canvas view; paint menu [--rerur JSON] "
     "[--language L] [--window]   the main menu and the canvas context menu, one line per item (paint --help)",
     true},
    {"windows", qvctl::windows,
     "windows list | frame NUMBER X Y W H | watch   other applications' windows on X11 (JSON listing, frame read back, "
     "one line per event)"},
    {"satellite", qvctl::satellite,
     "satellite plan|install|installed JSON   install plan, install or installed copy of "
     "{\"app\",\"embeddedRoot\",\"systemRoot\",\"userRoot\",\"applicationsFolder\"}"},
    {"agent", qvctl::agent,
     "agent login-item on|off|status [--program PATH] | relaunch [--give-up-after SECONDS]   the agent's login item; "
     "relaunch the running document applications"},
    {"system-setting", qvctl::systemSetting,
     "system-setting apply ID [--hold] | restore ID | restore-all | applied   system settings changed and restored"},
    {"dock", qvctl::dock,
     "dock list | pin APP JSON | unpin APP JSON   the dock's favourites (JSON: satellite locations); dock edge|screen|"
     "icon-at ...   the Dock reader's geometry (see OverlayCommands.cpp); dock hover|placement|settings|frontmost|"
     "double-click|panel-size ...   the Dock previews' decisions (see DockPreviewCommands.cpp); dock snapshot|listen   "
     "the taskbar read as a Dock and the listen-only tap (see DockReaderCommands.cpp); dock attempt-open|live   the "
     "Dock previews module (see DockModuleCommands.cpp)"},
    {"thumbs", qvctl::thumbs,
     "thumbs size FW FH BW BH SCALE | cache --ttl T ... | capture WINDOW --box WxH | actions available|visible|parse "
     "... | gesture   window thumbnails, their actions and the terminate gesture (see ThumbnailCommands.cpp)"},
    {"grid", qvctl::grid,
     "grid metrics|hit|buttons|cell|fitted|host ...   the thumbnail grid's layout, hit tests, buttons, cell parts and "
     "scrolling host"},
    {"panel", qvctl::panel,
     "panel place CW CH FITW FITH FRAMEW FRAMEH VX VY VW VH [--no-content]   the frame an overlay panel shows at"},
    {"input", qvctl::input,
     "input watch [--escape]  print pointer presses, releases and motion seen anywhere (and Escape), until killed"},
    {"lock", qvctl::lock, "lock watch              print \"lock\" each time the screen locks, until killed"},
    {"editmenu", qvctl::editmenu, "editmenu                the agent's edit menu entries", true},
    {"snap", qvctl::snap,
     "snap zone-rect|hit-test|grid-zone|thumb|thumb-restore|catalog|edge-target|edge-layout|strip|placement|"
     "proximity|editor|from-layout|drag|mission-control|pane ...   snapping geometry, drag scripts and the overview "
     "decision in compact JSON (script formats: snap drag --help); pane shows the preferences page"},
    {"switcher", qvctl::switcher,
     "switcher entries|session|decide|release|watched|escape|settings|tap|propose|run ...   the keyboard switcher's "
     "entries, "
     "session scripts, key decisions and settings record in compact JSON, and its keyboard capture (formats: "
     "SwitcherCommands.cpp)"},
    {"clipboard", qvctl::clipboard,
     "clipboard item|merge|looks-like-url|budget|store|settings|filter|shortcut-index|status-key|origin|anchor ...   "
     "the clipboard history's items, store scripts, settings record and panel rules in compact JSON (formats: "
     "ClipboardCommands.cpp)"},
    {"power", qvctl::power,
     "power request|status encode JSON|decode HEX | policy|engine|daemon-sim SCRIPT.json | blocker engage|state | "
     "reading|thermal --sysfs-root DIR | hold|call --socket PATH ...   the power helper's records, policy, engine, "
     "logind lock, readings and daemon (formats: PowerCommands.cpp, PowerEngineCommands.cpp, PowerDaemonCommands.cpp)"},
    {"phones", qvctl::phones,
     "phones names validate NAME [--sibling NAME]... | error CASE|CODE | error --ptp CODE | capabilities KIND | "
     "codec command|string|date|partial-params|decode ... | plan SIZE ... | partial-read ...   the phones core's "
     "name rules, error records, capability sets, PTP/MTP codec and transfer planning (formats: PhonesCommands.cpp, "
     "PhonesWireCommands.cpp)"},
    {"energy", qvctl::energy,
     "energy settings [JSON] | decide --policy P (--ac | --battery [--percent N]) ... | registrar "
     "status|register|unregister|approve | client --socket PATH ... | backoff N | state-line STATE_JSON | run --socket "
     "PATH ...   the "
     "keep-awake module's record, rule, registrar, client and pane line (formats: EnergyCommands.cpp)"},
    {"explorer", qvctl::explorer,
     "explorer path|map-error|name|blank-image|resolve|phone-location|orient|text|writable|scenario|fs|watch|"
     "coalesce|thumbnail|thumbstore|rotate|orientation|op|trash|archive-name|copy-path|tally|transfer-candidates|"
     "eject-traits|describe|sanitize|capitalize|details|content-class|shortcut|listing|system-path|metadata-name|"
     "columns|drives|capacity|header-checkbox|zoom|group|selection|section-index|settings|window-layout|status-text|"
     "space-switch|nav|crumbs|complete|selection-kind|pick-target|keymap|click-modifier|arrow-modifier|grid-cursor|"
     "grid-metrics|drop-effect|favorites-reorder|recents|tree|tree-policy|search|zip-index|engine-kind|template|"
     "icon-choices|quick-actions|quick-action-command|commands|context-menu|command-bar|ribbon|progress|"
     "report-height|drop-describe|runner-drop|clipboard|open-with|open|terminal|rename|run-quick-action|shortcut-"
     "target ...   the "
     "explorer's "
     "path rules, error classifier, names, new "
     "images, lossless orientation rewrites, text rules and in-memory file system scenarios, the disk gateway "
     "(formats: ExplorerCommands.cpp, ExplorerFsCommands.cpp, ExplorerDiskCommands.cpp, ExplorerWatchCommands.cpp, "
     "ExplorerTrashCommands.cpp, ExplorerThumbnailCommands.cpp, ExplorerOperationCommands.cpp, "
     "ExplorerViewCommands.cpp, ExplorerSettingsCommands.cpp, ExplorerArchiveCommands.cpp, "
     "ExplorerDescribeCommands.cpp, ExplorerListingCommands.cpp, ExplorerNavigationCommands.cpp, "
     "ExplorerInputCommands.cpp, ExplorerTreeCommands.cpp, ExplorerSearchCommands.cpp, ExplorerTemplateCommands.cpp, "
     "ExplorerCatalogCommands.cpp, ExplorerAppCommands.cpp, ExplorerItemCommands.cpp)"},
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
    {"energy", "run"},      {"explorer", "clipboard"},
};

// Display verbs that end orderly on SIGTERM, SIGINT and SIGHUP (what they leave behind is removed): the signals are
// blocked before Qt starts its threads, and the verb routes them into its event loop.
const DisplayVerb kOrderlyQuitVerbs[] = {
    {"clipboard", "panel"},  // the dragged images' folder goes with the panel
};

// Verbs that build widgets but draw them offscreen: they need a QApplication, never a display.
const DisplayVerb kOffscreenWidgetVerbs[] = {
    {"paint", "view"},
    {"paint", "menu"},
    {"paint", "drop"},
    {"paint", "print"},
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

void printSubcommands()
{
    qvctl::err(QStringLiteral("usage: qvctl <subcommand> [args]"));
    for (const auto& s : kSubcommands)
        qvctl::err(QStringLiteral("  ") + QString::fromUtf8(s.usage));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        printSubcommands();
        return 2;
    }
    for (const auto& s : kSubcommands) {
        if (std::strcmp(argv[1], s.name) != 0)
            continue;
        std::unique_ptr<QCoreApplication> app;
        if (matches(kOrderlyQuitVerbs, argc, argv) && !qv::platform::TerminationSignals::block())
            qvctl::err(QStringLiteral("qvctl: the termination signals could not be blocked"));
        if (needsDisplay(argc, argv)) {
            app = std::make_unique<QApplication>(argc, argv);
        } else if (matches(kOffscreenWidgetVerbs, argc, argv)) {
            if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
                qputenv("QT_QPA_PLATFORM", "offscreen");
            app = std::make_unique<QApplication>(argc, argv);
        } else if (s.needsGui) {
            if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
                qputenv("QT_QPA_PLATFORM", "offscreen");
            app = std::make_unique<QGuiApplication>(argc, argv);
        } else {
            app = std::make_unique<QCoreApplication>(argc, argv);
        }
        const QStringList args = app->arguments().mid(2);
        return s.run(args);
    }
    printSubcommands();
    return 2;
}
