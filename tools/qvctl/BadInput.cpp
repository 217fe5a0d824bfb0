#include "BadInput.h"

#include <cmath>

#include "QuorvelleCore/Foundation/Json.h"

namespace qvctl {

void bad(const QString& message)
{
    throw BadInput{message};
}

QJsonValue parsed(const QString& text)
{
    auto v = qv::json::parse(text.toUtf8());
    if (!v)
        bad(QStringLiteral("not JSON: ") + text.left(80));
    return *v;
}

std::optional<QString> takeOption(QStringList& args, const char* name)
{
    const qsizetype i = args.indexOf(QLatin1String(name));
    if (i < 0)
        return std::nullopt;
    if (i + 1 >= args.size())
        bad(QStringLiteral("%1 needs a value").arg(QLatin1String(name)));
    const QString value = args[i + 1];
    args.remove(i, 2);
    return value;
}

double number(const QJsonValue& v, double bound, const char* what)
{
    if (!v.isDouble() || !std::isfinite(v.toDouble()) || std::abs(v.toDouble()) > bound)
        bad(QStringLiteral("%1: a number within ±%2").arg(QLatin1String(what)).arg(bound));
    return v.toDouble();
}

}  // namespace qvctl
