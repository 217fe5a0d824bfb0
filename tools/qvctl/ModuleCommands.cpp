#include <QCoreApplication>

#include "Commands.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Foundation/Overloaded.h"
#include "QuorvelleCore/Keys/HotkeyBinding.h"
#include "QuorvelleCoreUI/X11HotkeyService.h"

namespace qvctl {

namespace {

// qvctl text KEY [--language L]: the localized text, or the key itself when no table has it.
int localizedText(const QStringList& args)
{
    std::optional<QString> language;
    QString key;
    bool valid = true;
    for (qsizetype i = 0; i < args.size() && valid; ++i) {
        if (args[i] == QLatin1String("--language")) {
            if (language || i + 1 >= args.size())
                valid = false;
            else
                language = args[++i];
        } else if (key.isEmpty())
            key = args[i];
        else
            valid = false;
    }
    if (!valid || key.isEmpty())
        return wrongLine();
    out(qv::L::string(key, language));
    return 0;
}

// qvctl hotkey listen OWNER/ACTION BINDING_JSON: grabs the combination and prints "fired OWNER/ACTION" at
// each press until killed. "listening <display>" goes to stderr once the grab holds. A refusal prints
// "registrationFailed STATUS" (exit 1); a binding that does not decode prints "undecodable" (exit 1).
int hotkeyListen(const QStringList& args)
{
    const qsizetype slash = args.size() == 2 ? args[0].indexOf(u'/') : -1;
    if (args.size() != 2 || slash <= 0 || slash == args[0].size() - 1)
        return wrongLine();
    const auto binding = qv::json::decodeBytes<qv::HotkeyBinding>(args[1].toUtf8());
    if (!binding) {
        out(QStringLiteral("undecodable"));
        return 1;
    }
    const qv::HotkeyClaim claim(args[0].left(slash), args[0].mid(slash + 1), *binding);
    qv::X11HotkeyService service;
    const auto registered = service.registerClaims({claim}, [](const qv::HotkeyClaim& fired) {
        out(QStringLiteral("fired %1/%2").arg(fired.ownerID, fired.actionID));
    });
    if (!registered) {
        out(std::visit(qv::overloaded{
                           [](const qv::hotkeyerror::Conflict& c) {
                               return QStringLiteral("conflict %1/%2")
                                   .arg(c.conflict.existing.ownerID, c.conflict.existing.actionID);
                           },
                           [](const qv::hotkeyerror::RegistrationFailed& f) {
                               return QStringLiteral("registrationFailed %1").arg(f.status);
                           },
                       },
                       registered.error()));
        return 1;
    }
    err(QStringLiteral("listening ") + binding->displayName());
    return QCoreApplication::exec();
}

const Verb kTextVerbs[] = {
    {"", "KEY [--language L]   the localized text of a key (the key itself when no table has it)", localizedText},
};

const Verb kHotkeyVerbs[] = {
    {"listen",
     "OWNER/ACTION BINDING_JSON   grabs the combination and prints \"fired OWNER/ACTION\" at each press until killed",
     hotkeyListen},
};

}  // namespace

Subcommand textSubcommand()
{
    return {"text", "localized texts", {kTextVerbs}};
}

Subcommand hotkeySubcommand()
{
    return {"hotkey", "global hot keys", {kHotkeyVerbs}};
}

}  // namespace qvctl
