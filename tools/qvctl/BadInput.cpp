#include "BadInput.h"

#include <cmath>

#include "QuorvelleCore/Foundation/Json.h"

namespace qvctl {

void bad(const QString& message)
{
    throw BadInput{message};
}

int wrongLine()
{
    throw BadInput{QStringLiteral("the arguments fit none of its forms"), true};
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

double number(const QJsonValue& v, double lo, double hi, const char* what)
{
    if (!v.isDouble() || !std::isfinite(v.toDouble()) || v.toDouble() < lo || v.toDouble() > hi)
        bad(QStringLiteral("%1: a number within %2 ... %3").arg(QLatin1String(what)).arg(lo).arg(hi));
    return v.toDouble();
}

std::optional<double> finiteNumber(const QString& text, double lo, double hi)
{
    bool ok = false;
    const double n = text.toDouble(&ok);
    if (!ok || !std::isfinite(n) || n < lo || n > hi)
        return std::nullopt;
    return n;
}

std::optional<qint64> wholeNumber(const QString& text, qint64 lo, qint64 hi)
{
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    if (!ok || n < lo || n > hi)
        return std::nullopt;
    return n;
}

double numberArgument(const QString& text, double lo, double hi, const char* what)
{
    const auto n = finiteNumber(text, lo, hi);
    if (!n)
        bad(QStringLiteral("%1: a number within %2 ... %3, not \"%4\"")
                .arg(QLatin1String(what))
                .arg(lo)
                .arg(hi)
                .arg(text.left(40)));
    return *n;
}

qint64 integerArgument(const QString& text, qint64 lo, qint64 hi, const char* what)
{
    const auto n = wholeNumber(text, lo, hi);
    if (!n)
        bad(QStringLiteral("%1: a whole number within %2 ... %3, not \"%4\"")
                .arg(QLatin1String(what))
                .arg(lo)
                .arg(hi)
                .arg(text.left(40)));
    return *n;
}

}  // namespace qvctl
