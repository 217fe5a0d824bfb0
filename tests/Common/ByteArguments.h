#pragma once

// QProcess turns its argument texts into UTF-8, so a path whose bytes are not UTF-8 (held as text through the
// file-name codec) cannot reach a program through it: the shell line here rebuilds each such argument from octal
// escapes, which are ASCII.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "Platform/FileNameCodec.h"

namespace qv::test {

struct ProgramLine {
    QString program;
    QStringList arguments;
};

/// `program` with `arguments` (texts made by `FileNameCodec::decode`) as QProcess must start it so that the program
/// receives each argument's bytes; a line whose arguments are all UTF-8 is left as it is.
inline ProgramLine withByteArguments(const QString& program, const QStringList& arguments)
{
    bool allUtf8 = true;
    for (const QString& argument : arguments)
        allUtf8 = allUtf8 && FileNameCodec::encode(argument) == argument.toUtf8();
    if (allUtf8)
        return {program, arguments};
    // sh -c 'a1=$(printf '\156...x'); a1=${a1%x}; ... exec "$0" "$a1" ...' PROGRAM. The "x" keeps a trailing line
    // feed from being cut by the command substitution.
    QString script;
    QString line = QStringLiteral("exec \"$0\"");
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        QString escaped;
        for (const char byte : FileNameCodec::encode(arguments[i]))
            escaped += QStringLiteral("\\%1").arg(static_cast<unsigned char>(byte), 3, 8, QLatin1Char('0'));
        const QString name = QStringLiteral("a%1").arg(i);
        script += QStringLiteral("%1=$(printf '%2x'); %1=${%1%x}; ").arg(name, escaped);
        line += QStringLiteral(" \"$%1\"").arg(name);
    }
    return {QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script + line, program}};
}

}  // namespace qv::test
