#include <QCoreApplication>

#include "Commands.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Foundation/Overloaded.h"
#include "QuorvelleCore/Keys/HotkeyBinding.h"
#include "QuorvelleCoreUI/X11HotkeyService.h"

namespace qvctl {

// qvctl text KEY [--language L]: the localized text, or the key itself when no table has it.
int text(const QStringList& args)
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
    if (!valid || key.isEmpty()) {
        err(QStringLiteral("usage: qvctl text KEY [--language L]"));
        return 2;
    }
    out(qv::L::string(key, language));
    return 0;
}

// qvctl hotkey listen OWNER/ACTION BINDING_JSON: grabs the combination and prints "fired OWNER/ACTION" at
// each press until killed. "listening <display>" goes to stderr once the grab holds. A refusal prints
// "registrationFailed STATUS" (exit 1); a binding that does not decode prints "undecodable" (exit 1).
int hotkey(const QStringList& args)
{
    const qsizetype slash = args.size() == 3 ? args[1].indexOf(u'/') : -1;
    if (args.size() != 3 || args[0] != QLatin1String("listen") || slash <= 0 || slash == args[1].size() - 1) {
        err(QStringLiteral("usage: qvctl hotkey listen OWNER/ACTION BINDING_JSON"));
        return 2;
    }
    const auto binding = qv::json::decodeBytes<qv::HotkeyBinding>(args[2].toUtf8());
    if (!binding) {
        out(QStringLiteral("undecodable"));
        return 1;
    }
    const qv::HotkeyClaim claim(args[1].left(slash), args[1].mid(slash + 1), *binding);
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

}  // namespace qvctl
