#pragma once

#include <optional>

#include <QJsonValue>
#include <QStringList>

namespace qv::clipboard {
class ClipboardItem;
}

// One function per top-level subcommand. Each takes the arguments after its own name, prints its
// results to stdout and problems to stderr, and returns the exit status. Output formats are stable:
// tests and scripts read them.
namespace qvctl {

int binding(const QStringList& args);
int notes(const QStringList& args);
int propose(const QStringList& args);
int text(const QStringList& args);
int hotkey(const QStringList& args);
int prefs(const QStringList& args);
int sign(const QStringList& args);
int notify(const QStringList& args);
int token(const QStringList& args);
int paint(const QStringList& args);
/// `paint glyph`: one paint glyph or menu sample as an alpha mask PNG.
int paintGlyph(const QStringList& args);
int windows(const QStringList& args);
int satellite(const QStringList& args);
int systemSetting(const QStringList& args);
int dock(const QStringList& args);
int agent(const QStringList& args);
int thumbs(const QStringList& args);
/// The thumbs subcommands of other files: `thumbs` hands over every name it does not know.
int thumbsMore(const QStringList& args);
int grid(const QStringList& args);
int thumbsActions(const QStringList& args);
int thumbsGesture(const QStringList& args);
int panel(const QStringList& args);
/// The Dock reader's verbs of `dock` (edge, screen, icon-at).
int dockGeometry(const QStringList& args);
int lock(const QStringList& args);
int editmenu(const QStringList& args);
int snap(const QStringList& args);
int switcher(const QStringList& args);
/// The tap verb of `switcher`, on the display.
int switcherTap(const QStringList& args);
/// The title-bar verb of `snap`, over the X11 window service.
int snapTitleBar(const QStringList& args);
int input(const QStringList& args);
/// The pointer monitor and the live engine of `snap`, on the display.
int snapMonitor(const QStringList& args);
int snapLive(const QStringList& args);
int snapRun(const QStringList& args);
/// The layout strip and the preview of `snap`, on the display.
int snapPanel(const QStringList& args);
/// The snapping preferences page of `snap`, on the display.
int snapPane(const QStringList& args);
/// The snap verbs of other files: `snap` hands over every verb it does not know; nothing when none knows it.
std::optional<int> snapMore(const QStringList& args);
int clipboard(const QStringList& args);
/// The Dock previews' verbs of `dock` (hover, placement, settings, frontmost, double-click, panel-size); nothing
/// when none knows the verb.
std::optional<int> dockPreview(const QStringList& args);
/// The Dock reader's and the tap's verbs of `dock` against the X server (snapshot, listen); nothing when none
/// knows the verb.
std::optional<int> dockReader(const QStringList& args);
/// The Dock previews module's verbs of `dock` (attempt-open, live); nothing when none knows the verb.
std::optional<int> dockModule(const QStringList& args);
/// The verbs of `clipboard` that read the X11 clipboard; nothing when none knows the verb.
std::optional<int> clipboardX11(const QStringList& args);
/// `clipboard live`: the module as the agent runs it (ClipboardLiveCommands.cpp).
int clipboardLive(const QStringList& args);
/// An ITEM of `clipboard` (see ClipboardCommands.cpp) given as JSON; nothing, the reason told on stderr, when bad.
std::optional<qv::clipboard::ClipboardItem> clipboardItemArgument(const QString& json);
/// ITEMS of `clipboard` given as JSON; nothing, the reason told on stderr, when bad.
std::optional<QList<qv::clipboard::ClipboardItem>> clipboardItemsArgument(const QString& json);
int power(const QStringList& args);
/// `phones`: the phones core's names, errors and capability sets (PhonesCommands.cpp).
int phones(const QStringList& args);
/// `phones codec`, `plan` and `partial-read` (PhonesWireCommands.cpp); nothing for other verbs.
std::optional<int> phonesWire(const QStringList& args);
int energy(const QStringList& args);
int explorer(const QStringList& args);
/// The explorer verbs of other files: `explorer` hands over every verb it does not know; nothing when none knows it.
std::optional<int> explorerMore(const QStringList& args);
/// `explorer op zip`, `archive-name`, `copy-path`, `tally`, `transfer-candidates`, `eject-traits`; nothing for
/// other verbs.
std::optional<int> explorerArchive(const QStringList& args);
/// `explorer fs`: the disk gateway's answers.
int explorerDisk(const QStringList& args);
/// `explorer template`, `icon-choices`, `quick-actions`, `quick-action-command`; nothing for other verbs.
std::optional<int> explorerTemplates(const QStringList& args);
/// `explorer commands`, `context-menu`, `command-bar`, `ribbon`; nothing for other verbs.
std::optional<int> explorerCatalog(const QStringList& args);
/// `explorer progress`, `report-height`, `drop-describe`, `runner-drop`, `clipboard`; nothing for other verbs.
std::optional<int> explorerApp(const QStringList& args);
/// `explorer open-with`, `open`, `terminal`, `rename`, `run-quick-action`, `shortcut-target`; nothing for other verbs.
std::optional<int> explorerItems(const QStringList& args);

/// Writes one line to stdout / stderr (UTF-8, newline added).
void out(const QString& line);
void err(const QString& line);

/// One compact JSON line on stdout.
void printJson(const QJsonValue& value);
/// The JSON in a command-line argument; nothing when it is none.
std::optional<QJsonValue> parseJson(const QString& text);
/// A JSON file of at most 16 MiB; otherwise nothing, the reason told on stderr as "qvctl COMMAND: ...".
std::optional<QJsonValue> readJsonFile(const QString& command, const QString& path);

}  // namespace qvctl
