#pragma once

#include <optional>

#include <QJsonValue>
#include <QString>
#include <QStringList>

// Malformed input of a verb: thrown where it is found, reported once at the verb's edge (exit 2).
namespace qvctl {

struct BadInput {
    QString message;
};

[[noreturn]] void bad(const QString& message);

/// `text` as JSON.
QJsonValue parsed(const QString& text);
/// Removes `name` and its value from `args` and gives the value; none when the option is absent.
std::optional<QString> takeOption(QStringList& args, const char* name);
/// A finite number within ±`bound`.
double number(const QJsonValue& v, double bound, const char* what);

}  // namespace qvctl
