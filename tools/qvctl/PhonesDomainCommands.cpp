// qvctl phones domains: the production domain registrar of this user's session.
//   phones domains list                      the registry, one compact JSON object per domain
//   phones domains register SERIAL NAME KIND the mount path, once the domain's program has mounted it
//   phones domains remove SERIAL             the preserved location of unsent files, or "none"
// The program is $QV_HANDSET_PROVIDER, else the installed one. A failed registration, and the removal of a serial
// that has no domain, exit 1.
#include <QJsonObject>

#include "Commands.h"
#include "Phones/DomainRegistrar.h"
#include "QuorvelleCore/Foundation/EnumTable.h"
#include "QuorvelleCore/Foundation/JsonOrder.h"

namespace qvctl {

namespace {

qv::phones::DomainRegistrar::Options domainOptions()
{
    qv::phones::DomainRegistrar::Options options;
    if (qEnvironmentVariableIsSet("QV_HANDSET_PROVIDER"))
        options.locations.program = qEnvironmentVariable("QV_HANDSET_PROVIDER");
    return options;
}

int phonesDomains(const QStringList& args)
{
    if (args.isEmpty())
        return wrongLine();
    qv::phones::DomainRegistrar registrar(domainOptions());
    if (args[0] == u"list" && args.size() == 1) {
        const QStringList serials = registrar.existingDomainIDs();
        for (const auto& entry : registrar.entries()) {
            if (!serials.contains(entry.serial))
                continue;
            printJson(qv::json::orderedObject({{QStringLiteral("serial"), entry.serial},
                                               {QStringLiteral("displayName"), entry.displayName},
                                               {QStringLiteral("kind"), qv::rawString(entry.kind)},
                                               {QStringLiteral("mountPath"), entry.mountPath},
                                               {QStringLiteral("socketPath"), entry.socketPath},
                                               {QStringLiteral("pid"), entry.pid}}));
        }
        return 0;
    }
    if (args[0] == u"register" && args.size() == 4) {
        const auto kind = qv::enumFromString<qv::phonescore::PhoneKind>(args[3]);
        if (!kind) {
            err(QStringLiteral("qvctl phones domains register: \"%1\" is neither \"android\" nor \"iPhone\"")
                    .arg(args[3]));
            return 1;
        }
        const auto registered = registrar.registerDomain(qv::phonescore::DeviceIdentity{args[1], args[2], *kind});
        if (!registered) {
            err(QStringLiteral("qvctl phones domains register: %1 %2: %3")
                    .arg(registered.error().domain)
                    .arg(registered.error().code)
                    .arg(registered.error().message));
            return 1;
        }
        out(*registered);
        return 0;
    }
    if (args[0] == u"remove" && args.size() == 2) {
        const bool known = registrar.existingDomainIDs().contains(args[1]);
        const auto preserved = registrar.remove(args[1]);
        out(preserved ? preserved->location : QStringLiteral("none"));
        if (!known)
            err(QStringLiteral("qvctl phones domains remove: no domain \"%1\"").arg(args[1]));
        return known ? 0 : 1;
    }
    return wrongLine();
}

const Verb kPhonesDomainVerbs[] = {
    {"domains",
     "list | register SERIAL NAME KIND | remove SERIAL   this session's phone domains: the registry, a domain's mount "
     "path, or the preserved location of its unsent files (\"none\")",
     phonesDomains},
};

}  // namespace

VerbTable phonesDomainVerbs()
{
    return kPhonesDomainVerbs;
}

}  // namespace qvctl
