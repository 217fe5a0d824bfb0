#pragma once

// The one shape of every qvctl subcommand: tables of verbs, from which its help and usage are printed and through
// which its lines are dispatched.

#include <span>
#include <vector>

#include <QString>
#include <QStringList>

#include "BadInput.h"

namespace qvctl {

/// One verb of a subcommand. A verb exists exactly when it has a row: `qvctl SUB --help` lists the rows, a wrong
/// line prints them, and `runSubcommand` dispatches through them. `run` gets the arguments after the verb's name and
/// returns 0 (done), 1 (the operation failed, for any item) or 2 (the command line was wrong); `wrongLine()` prints
/// the verb's forms, and `bad(message)` thrown below it, or a refused number (`numberArgument`), is a wrong line too:
/// "qvctl SUB: message" on one line, exit 2.
///
/// Adding verbs to a subcommand: write a table in your file,
///     const Verb kFooVerbs[] = {
///         {"foo", "FILE [--size N]   what it prints", foo},
///         {"foo-list", "DIR   one JSON line per entry\nDIR --all   hidden entries too", fooList},
///     };
///     VerbTable explorerFooVerbs() { return kFooVerbs; }
/// declare the function in Commands.h beside the others of the subcommand, and add it to the subcommand's list of
/// tables (the explorer's: kExplorerTables in ExplorerCommands.cpp).
struct Verb {
    /// The words after the subcommand that name the verb ("fs", "op zip"); the longest match wins. Empty for a
    /// subcommand that takes its arguments without a verb.
    const char* name;
    /// Argument forms and answer as help prints them after "qvctl SUB NAME"; one form a line.
    const char* forms;
    int (*run)(const QStringList& args);
};
using VerbTable = std::span<const Verb>;

struct Subcommand {
    const char* name;
    /// What the subcommand drives, a few words for `qvctl --help`.
    const char* summary;
    std::vector<VerbTable> tables;
    /// Text `--help` prints after the verbs (script and fixture formats); none when null.
    QString (*moreHelp)() = nullptr;
};

/// Runs the verb `args` names. `--help` (also `-h`, and `help` where there are verbs) prints every verb on stdout,
/// exit 0; no verb, an unknown one, `bad()` or a refused number prints the usage on stderr, exit 2.
int runSubcommand(const Subcommand& sub, const QStringList& args);
/// The forms of the verb `args` names, on stdout, exit 0; exit 2 when it names none. What a verb's `--help` prints
/// where the verb itself cannot run (a display verb without a display).
int printVerbForms(const Subcommand& sub, const QStringList& args);
/// The names of the verbs of `sub`, in table order.
QStringList verbNames(const Subcommand& sub);

}  // namespace qvctl
