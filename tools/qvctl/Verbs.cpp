#include "Verbs.h"

#include "Commands.h"

namespace qvctl {

namespace {

QStringList nameWords(const Verb& verb)
{
    return QString::fromLatin1(verb.name).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// The row whose name the line starts with, the longest such name; null when none.
const Verb* verbOf(const Subcommand& sub, const QStringList& args, qsizetype* words)
{
    const Verb* found = nullptr;
    *words = -1;
    for (const VerbTable& table : sub.tables) {
        for (const Verb& verb : table) {
            const QStringList name = nameWords(verb);
            if (name.size() <= *words || name.size() > args.size())
                continue;
            if (args.mid(0, name.size()) == name) {
                found = &verb;
                *words = name.size();
            }
        }
    }
    return found;
}

bool hasVerbs(const Subcommand& sub)
{
    for (const VerbTable& table : sub.tables)
        for (const Verb& verb : table)
            if (*verb.name)
                return true;
    return false;
}

// One line per form: `lead`, "qvctl SUB VERB" and the form.
void printForms(const Subcommand& sub, const Verb& verb, const QString& lead, void (*print)(const QString&))
{
    QString head = lead + QStringLiteral("qvctl ") + QString::fromLatin1(sub.name);
    if (*verb.name)
        head += QLatin1Char(' ') + QString::fromLatin1(verb.name);
    for (const QString& form : QString::fromUtf8(verb.forms).split(QLatin1Char('\n')))
        print(form.isEmpty() || form.startsWith(u' ') ? QString(head + form) : QString(head + QLatin1Char(' ') + form));
}

void printVerbs(const Subcommand& sub, void (*print)(const QString&))
{
    print(QStringLiteral("usage: qvctl %1%2   %3")
              .arg(QString::fromLatin1(sub.name),
                   hasVerbs(sub) ? QStringLiteral(" VERB ARGS...") : QStringLiteral(" ARGS..."),
                   QString::fromUtf8(sub.summary)));
    for (const VerbTable& table : sub.tables)
        for (const Verb& verb : table)
            printForms(sub, verb, QStringLiteral("  "), print);
}

}  // namespace

int runSubcommand(const Subcommand& sub, const QStringList& args)
{
    const QString first = args.value(0);
    if (first == u"--help" || first == u"-h" || (first == u"help" && hasVerbs(sub))) {
        printVerbs(sub, out);
        if (sub.moreHelp)
            for (const QString& line : sub.moreHelp().split(QLatin1Char('\n')))
                out(line);
        return 0;
    }
    qsizetype words = 0;
    const Verb* verb = verbOf(sub, args, &words);
    if (!verb) {
        if (args.isEmpty())
            err(QStringLiteral("qvctl %1: a verb is needed").arg(QString::fromLatin1(sub.name)));
        else
            err(QStringLiteral("qvctl %1: unknown subcommand %2").arg(QString::fromLatin1(sub.name), first));
        printVerbs(sub, err);
        return 2;
    }
    try {
        const int status = verb->run(args.mid(words));
        return status;
    } catch (const BadInput& e) {
        err(QStringLiteral("qvctl %1: %2").arg(QString::fromLatin1(sub.name), e.message));
        if (e.showForms)
            printForms(sub, *verb, QStringLiteral("usage: "), err);
        return 2;
    }
}

int printVerbForms(const Subcommand& sub, const QStringList& args)
{
    qsizetype words = 0;
    const Verb* verb = verbOf(sub, args, &words);
    if (!verb || !*verb->name)
        return 2;
    printForms(sub, *verb, QStringLiteral("usage: "), out);
    return 0;
}

QStringList verbNames(const Subcommand& sub)
{
    QStringList names;
    for (const VerbTable& table : sub.tables)
        for (const Verb& verb : table)
            names << QString::fromLatin1(verb.name);
    return names;
}

}  // namespace qvctl
