#include "PowerHelperCore/PowerHelperInterface.h"

#include "PowerHelperCore/CborFields.h"

namespace qv::powerhelper::PowerHelperInterface {

const std::array<CallSpec, 4>& make()
{
    static const std::array<CallSpec, 4> calls{{
        {Call::hold, "hold:reply:", Record::request, Record::status},
        {Call::release, "releaseWithReply:", Record::none, Record::status},
        {Call::status, "statusWithReply:", Record::none, Record::status},
        {Call::version, "versionWithReply:", Record::none, Record::version},
    }};
    return calls;
}

std::optional<CallSpec> specFor(const QString& selector)
{
    for (const CallSpec& spec : make()) {
        if (selector == QLatin1StringView(spec.selector.data(), qsizetype(spec.selector.size())))
            return spec;
    }
    return std::nullopt;
}

QString selector(Call call)
{
    for (const CallSpec& spec : make()) {
        if (spec.call == call)
            return QString::fromLatin1(spec.selector.data(), qsizetype(spec.selector.size()));
    }
    return {};
}

qv::platform::XpcLimits limits()
{
    qv::platform::XpcLimits l;
    l.frameCap = 4096;
    l.descriptorCap = 0;
    l.depthCap = 4;
    l.outputBound = 64 * 1024;
    return l;
}

QCborMap holdArguments(const KeepAwakeRequest& request)
{
    QCborMap args;
    args.insert(QStringLiteral("request"), request.toCbor());
    return args;
}

QCborMap statusArguments(const HelperStatus& status)
{
    QCborMap args;
    args.insert(QStringLiteral("status"), status.toCbor());
    return args;
}

QCborMap versionArguments(qint64 version, const QString& build)
{
    QCborMap args;
    args.insert(QStringLiteral("version"), version);
    args.insert(QStringLiteral("build"), build);
    return args;
}

std::optional<KeepAwakeRequest> readHoldArguments(const QCborMap& args)
{
    const QCborValue request = args.value(QStringLiteral("request"));
    if (args.size() != 1 || !request.isMap())
        return std::nullopt;
    return KeepAwakeRequest::fromCbor(request.toMap());
}

bool areEmptyArguments(const QCborMap& args)
{
    return args.isEmpty();
}

std::optional<HelperStatus> readStatusArguments(const QCborMap& args)
{
    const QCborValue status = args.value(QStringLiteral("status"));
    if (args.size() != 1 || !status.isMap())
        return std::nullopt;
    return HelperStatus::fromCbor(status.toMap());
}

std::optional<VersionReply> readVersionArguments(const QCborMap& args)
{
    const auto version = cbor::int64At(args, QStringLiteral("version"));
    const auto build = cbor::textAt(args, QStringLiteral("build"));
    if (args.size() != 2 || !version || !build)
        return std::nullopt;
    return VersionReply{*version, *build};
}

}  // namespace qv::powerhelper::PowerHelperInterface
