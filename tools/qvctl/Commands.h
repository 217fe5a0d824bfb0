#pragma once

#include <optional>

#include <QJsonValue>
#include <QStringList>

#include "Verbs.h"

namespace qv::clipboard {
class ClipboardItem;
}

// Every top-level subcommand is a table of verbs (Verbs.h): each verb takes the arguments after its name, prints its
// results to stdout and problems to stderr, and returns the exit status (0 done, 1 failed, 2 a wrong line). Output
// formats are stable: tests and scripts read them.
namespace qvctl {

// The subcommands, each a table of verbs (Verbs.h), and the tables of subcommands whose verbs live in several files.
Subcommand bindingSubcommand();
Subcommand proposeSubcommand();
Subcommand notesSubcommand();
Subcommand textSubcommand();
Subcommand hotkeySubcommand();
Subcommand prefsSubcommand();
Subcommand signSubcommand();
Subcommand notifySubcommand();
Subcommand tokenSubcommand();
Subcommand paintSubcommand();
/// `paint glyph`: one paint glyph or menu sample as an alpha mask PNG.
int paintGlyph(const QStringList& args);
Subcommand windowsSubcommand();
Subcommand satelliteSubcommand();
Subcommand agentSubcommand();
Subcommand systemSettingSubcommand();
Subcommand dockSubcommand();
/// The Dock reader's geometry (edge, screen, icon-at; OverlayCommands.cpp).
VerbTable dockGeometryVerbs();
/// The Dock previews' decisions (hover, placement, settings, frontmost, double-click, panel-size).
VerbTable dockPreviewVerbs();
/// The Dock reader and the tap against the X server (snapshot, listen).
VerbTable dockReaderVerbs();
/// The Dock previews module (attempt-open, live).
VerbTable dockModuleVerbs();
Subcommand thumbsSubcommand();
/// size, cache, capture (ThumbnailCommands.cpp); the actions and the gesture are ThumbnailActionCommands.cpp's.
VerbTable thumbnailVerbs();
Subcommand gridSubcommand();
Subcommand panelSubcommand();
Subcommand inputSubcommand();
Subcommand lockSubcommand();
Subcommand editMenuSubcommand();
Subcommand snapSubcommand();
/// title-bar (SnapProbeCommands.cpp).
VerbTable snapProbeVerbs();
/// monitor, live and panel, on the display (SnapLiveCommands.cpp).
VerbTable snapLiveVerbs();
/// run and assist-candidates (SnapRunCommands.cpp).
VerbTable snapRunVerbs();
/// pane, the preferences page on the display (SnapPaneCommands.cpp).
VerbTable snapPaneVerbs();
/// settings, fitting, claims, describe, layouts and selection (SnapSettingsCommands.cpp).
VerbTable snapSettingsVerbs();
Subcommand switcherSubcommand();
/// The tap verb of `switcher`, on the display.
int switcherTap(const QStringList& args);
Subcommand clipboardSubcommand();
/// The verbs of `clipboard` that read the X11 clipboard or show the panel (ClipboardX11Commands.cpp).
VerbTable clipboardX11Verbs();
/// `clipboard live`: the module as the agent runs it (ClipboardLiveCommands.cpp).
int clipboardLive(const QStringList& args);
/// An ITEM of `clipboard` (see ClipboardCommands.cpp) given as JSON; nothing, the reason told on stderr, when bad.
std::optional<qv::clipboard::ClipboardItem> clipboardItemArgument(const QString& json);
/// ITEMS of `clipboard` given as JSON; nothing, the reason told on stderr, when bad.
std::optional<QList<qv::clipboard::ClipboardItem>> clipboardItemsArgument(const QString& json);
Subcommand powerSubcommand();
Subcommand energySubcommand();
/// `qvctl explorer`: its verbs come from one table per file, listed in ExplorerCommands.cpp; qvctl-core runs a few
/// of them (CoreMain.cpp).
Subcommand explorerSubcommand();
inline constexpr const char* kExplorerSummary = "the explorer's rules and models, its file operations over the disk";
VerbTable explorerCoreVerbs();
VerbTable explorerFsVerbs();
VerbTable explorerDiskVerbs();
VerbTable explorerWatchVerbs();
VerbTable explorerArchiveVerbs();
VerbTable explorerTrashVerbs();
VerbTable explorerDescribeVerbs();
VerbTable explorerListingVerbs();
VerbTable explorerViewVerbs();
VerbTable explorerSettingsVerbs();
VerbTable explorerNavigationVerbs();
VerbTable explorerInputVerbs();
VerbTable explorerThumbnailVerbs();
VerbTable explorerOperationVerbs();
VerbTable explorerTreeVerbs();
VerbTable explorerSearchVerbs();
VerbTable explorerTemplateVerbs();
VerbTable explorerCatalogVerbs();
VerbTable explorerAppVerbs();
VerbTable explorerItemVerbs();
/// `qvctl explorer listing-view`: the folder listing controller offscreen (ExplorerListViewCommands.cpp).
VerbTable explorerListViewVerbs();
VerbTable explorerGridVerbs();
/// `qvctl explorer copy-contents` and `listing-menu`: the listing's commands (ExplorerListCommandsCommands.cpp).
VerbTable explorerListCommandsVerbs();
VerbTable explorerIconVerbs();
/// `qvctl explorer menu-keys` and `menu-layout` (ExplorerCommandMenuCommands.cpp).
VerbTable explorerCommandMenuVerbs();
/// `qvctl explorer drives-layout` and `eject`: the drives page's grid and volume ejection (ExplorerDrivesCommands.cpp).
VerbTable explorerDrivesVerbs();
/// `qvctl explorer preview-info`: the preview pane's information section (ExplorerPreviewCommands.cpp).
VerbTable explorerPreviewVerbs();
/// `qvctl explorer permission-text`, `properties` and `set-flag`: the properties window (ExplorerPropertiesCommands.cpp).
VerbTable explorerPropertiesVerbs();
/// `qvctl explorer search-replay` and `path-commit`: the search session and the path field's Return
/// (ExplorerSearchBarCommands.cpp).
VerbTable explorerSearchBarVerbs();
QString explorerSearchBarHelp();
/// The explorer verbs' path arguments as the command line's own bytes through the file-name codec.
QStringList explorerItemArguments(const QStringList& args);
/// `qvctl phones`: the phones core's names, errors and capability sets (PhonesCommands.cpp) and its wire
/// (PhonesWireCommands.cpp).
Subcommand phonesSubcommand();
/// `qvctl onboarding header` (OnboardingCommands.cpp) and `qvctl updates` (UpdateCommands.cpp): the agent's.
Subcommand onboardingSubcommand();
Subcommand updatesSubcommand();
/// `qvctl mime`, `qvctl handlers` and `qvctl satellites`: default applications, the default-handler registrar and
/// the agent's satellite modules (SatelliteModuleCommands.cpp).
Subcommand mimeSubcommand();
Subcommand handlersSubcommand();
Subcommand satellitesSubcommand();
/// Its module verbs: persist, drafts, forget-draft, trash-status (SatellitePaneCommands.cpp).
VerbTable satellitePaneVerbs();
VerbTable phonesWireVerbs();
VerbTable phonesThumbnailVerbs();
VerbTable phonesStoreVerbs();
/// `phones catalog` and `phones fake-driver` (PhonesDeviceCommands.cpp), and the formats of their scripts.
VerbTable phonesDeviceVerbs();
QString phonesDeviceHelp();
/// `qvctl phones dto` and `error-code`: the phones contract's record and codes (PhonesContractCommands.cpp).
VerbTable phonesContractVerbs();
/// `qvctl phones backend`: the image-capture backend over an in-memory driver (PhonesBackendCommands.cpp).
VerbTable phonesBackendVerbs();
QString phonesBackendHelp();
/// `qvctl phones watch`: the production device watcher's announcements (PhonesWatchCommands.cpp).
VerbTable phonesWatchVerbs();
/// `qvctl phones service` and `rescue`: the agent's phones service and the rescue of preserved uploads
/// (PhonesServiceCommands.cpp).
VerbTable phonesServiceVerbs();
QString phonesServiceHelp();
/// `qvctl phones fp`: the phone file-domain process's items, errors and pages (PhonesExtensionCommands.cpp).
VerbTable phonesExtensionVerbs();
/// `qvctl phones mount`: a phone domain mounted with qvctl as its agent (PhonesMountCommands.cpp).
VerbTable phonesMountVerbs();
QString phonesMountHelp();
/// `qvctl phones notices`: the phones' notice center over the in-memory notifier (PhonesNoticeCommands.cpp).
VerbTable phonesNoticeVerbs();
/// `qvctl phones thumbnails`: a mounted phone's thumbnails over the session bus (PhonesMountThumbnailCommands.cpp).
VerbTable phonesMountThumbnailVerbs();
/// `qvctl phones domains`: this session's phone domains through the production registrar (PhonesDomainCommands.cpp).
VerbTable phonesDomainVerbs();
/// `qvctl phones coordinator`: the phone domain coordinator over in-memory parts (PhonesCoordinatorCommands.cpp).
VerbTable phonesCoordinatorVerbs();
QString phonesCoordinatorHelp();
/// `explorer fs`: the disk gateway's answers.
int explorerDisk(const QStringList& args);

/// Writes one line to stdout / stderr (UTF-8, newline added).
void out(const QString& line);
void err(const QString& line);

/// One compact JSON line on stdout.
void printJson(const QJsonValue& value);

/// Compact JSON lines for stdout, the same bytes as `printJson`'s, written in large blocks: for a verb that prints
/// thousands of lines at once, where a write per line costs more than making the lines. What is left is written by
/// `flush` or at the end.
class JsonLines final {
public:
    JsonLines() = default;
    JsonLines(const JsonLines&) = delete;
    JsonLines& operator=(const JsonLines&) = delete;
    ~JsonLines();

    /// A line made by `qv::json::toBytes`, or of the same bytes, without its newline.
    void appendLine(QByteArrayView line);
    void flush();

private:
    QByteArray m_pending;
};
/// The JSON in a command-line argument; nothing when it is none.
std::optional<QJsonValue> parseJson(const QString& text);
/// A JSON file of at most 16 MiB; otherwise nothing, the reason told on stderr as "qvctl COMMAND: ...". A script or
/// fixture that cannot be read is a wrong line: its caller exits 2.
std::optional<QJsonValue> readJsonFile(const QString& command, const QString& path);

}  // namespace qvctl
