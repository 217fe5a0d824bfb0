#include "QuorvelleCore/Satellites/BundleVersion.h"

#include "QuorvelleCore/Satellites/ApplicationBundle.h"

namespace qv {

const QString appVersion = QStringLiteral(QV_SUITE_VERSION);

std::optional<BundleVersion> BundleVersion::fromInfoDictionary(const QJsonObject& info)
{
    const QJsonValue version = info.value(QLatin1String("CFBundleShortVersionString"));
    if (!version.isString())
        return std::nullopt;
    BundleVersion out;
    out.version = version.toString();
    const QJsonValue build = info.value(QLatin1String("CFBundleVersion"));
    out.build = build.isString() ? build.toString() : QString();
    const QJsonValue commit = info.value(QLatin1String("QVBuildCommit"));
    if (commit.isString() && !commit.toString().isEmpty())
        out.commit = commit.toString();
    return out;
}

BundleVersion BundleVersion::resolve(const std::optional<QJsonObject>& info)
{
    if (info) {
        if (auto v = fromInfoDictionary(*info))
            return *v;
    }
    return BundleVersion{appVersion, developmentBuild, std::nullopt};
}

BundleVersion BundleVersion::current()
{
    const auto bundle = ApplicationBundle::main();
    return resolve(bundle ? bundle->infoDictionary() : std::nullopt);
}

QString BundleVersion::displayString() const
{
    QString text = version + QLatin1String(" (") + build;
    if (commit)
        text += QStringLiteral(" \u00B7 ") + *commit;
    return text + u')';
}

}  // namespace qv
