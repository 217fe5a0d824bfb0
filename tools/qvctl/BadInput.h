#pragma once

#include <optional>

#include <QJsonValue>
#include <QString>
#include <QStringList>

// Malformed input of a verb: thrown where it is found, reported once at the verb's edge (runSubcommand, exit 2).
namespace qvctl {

struct BadInput {
    QString message;
    /// The verb's forms follow the message; a message that names the fault itself stands alone on its line.
    bool showForms = false;
};

[[noreturn]] void bad(const QString& message);
/// A line that fits none of the verb's forms (they are printed from its row). Typed `int` for `return wrongLine();`.
[[noreturn]] int wrongLine();

/// `text` as JSON.
QJsonValue parsed(const QString& text);
/// Removes `name` and its value from `args` and gives the value; none when the option is absent.
std::optional<QString> takeOption(QStringList& args, const char* name);
/// A finite number within ±`bound`.
double number(const QJsonValue& v, double bound, const char* what);
/// A finite number within [`lo`, `hi`].
double number(const QJsonValue& v, double lo, double hi, const char* what);

// The one parser of numbers typed on the command line: a finite number within [lo, hi], else nothing. The verbs read
// their numbers through it, and those with no message of their own through the throwing forms below.
std::optional<double> finiteNumber(const QString& text, double lo, double hi);
std::optional<qint64> wholeNumber(const QString& text, qint64 lo, qint64 hi);
// Anything else (no number, not finite, out of range) is a wrong line, exit 2 with a one-line message naming `what`.
double numberArgument(const QString& text, double lo, double hi, const char* what);
qint64 integerArgument(const QString& text, qint64 lo, qint64 hi, const char* what);

}  // namespace qvctl
