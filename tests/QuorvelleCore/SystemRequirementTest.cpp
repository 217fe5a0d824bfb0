#include <gtest/gtest.h>

#include "QuorvelleCore/Satellites/BundleVersion.h"
#include "QuorvelleCore/Satellites/SystemRequirement.h"

using namespace qv;

namespace {

QProcessEnvironment environment(std::initializer_list<std::pair<const char*, const char*>> values)
{
    QProcessEnvironment env;
    for (const auto& [k, v] : values)
        env.insert(QString::fromLatin1(k), QString::fromLatin1(v));
    return env;
}

}  // namespace

TEST(SystemRequirementTest, SimulatedVersionParsing)
{
    using V = SystemRequirement::Version;
    struct Case {
        const char* value;
        std::optional<V> expected;
    };
    const Case cases[] = {
        {"15", V{15, 0, 0}},       {"15.4.1", V{15, 4, 1}}, {"15..4", V{15, 4, 0}},        {".15", V{15, 0, 0}},
        {"15.4.1.7", V{15, 4, 1}}, {"-1", V{-1, 0, 0}},     {"+27.1", V{27, 1, 0}},        {"15.x", std::nullopt},
        {"", std::nullopt},        {".", std::nullopt},     {"15.4.1.beta", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(SystemRequirement::simulatedVersion(environment({{"QV_SIMULATE_MACOS", c.value}})), c.expected);
    }
    EXPECT_EQ(SystemRequirement::simulatedVersion(environment({})), std::nullopt);
    EXPECT_EQ(SystemRequirement::versionText(V{15, 4, 0}), QStringLiteral("15.4"));
    EXPECT_EQ(SystemRequirement::versionText(V{15, 4, 1}), QStringLiteral("15.4.1"));
    EXPECT_EQ(SystemRequirement::versionText(V{26, 0, 0}), QStringLiteral("26.0"));
}

TEST(SystemRequirementTest, RefusesOldQtOldSimulatedSystemsAndTheAgentOffX11)
{
    using P = SystemRequirement::Program;
    using R = SystemRequirement::Refusal;
    const QString qt = QStringLiteral("6.4.2");
    struct Case {
        const char* name;
        P program;
        QProcessEnvironment env;
        QString qtVersion;
        std::optional<R> expected;
    };
    const auto x11 = environment({{"DISPLAY", ":5"}});
    const Case cases[] = {
        {"supported", P::agent, x11, qt, std::nullopt},
        {"simulated 15 refuses", P::documentApplication, environment({{"QV_SIMULATE_MACOS", "15"}}), qt,
         R{QStringLiteral("15.0"), QStringLiteral("26")}},
        {"simulated 15.4.1", P::agent, environment({{"DISPLAY", ":5"}, {"QV_SIMULATE_MACOS", "15.4.1"}}), qt,
         R{QStringLiteral("15.4.1"), QStringLiteral("26")}},
        {"simulated 27.1 passes", P::agent, environment({{"DISPLAY", ":5"}, {"QV_SIMULATE_MACOS", "27.1"}}), qt,
         std::nullopt},
        {"malformed simulation is ignored", P::agent, environment({{"DISPLAY", ":5"}, {"QV_SIMULATE_MACOS", "15.x"}}),
         qt, std::nullopt},
        {"old Qt",
         P::documentApplication,
         {},
         QStringLiteral("6.3.9"),
         R{QStringLiteral("Qt 6.3.9"), QStringLiteral("Qt 6.4")}},
        {"simulation replaces the Qt check", P::documentApplication, environment({{"QV_SIMULATE_MACOS", "26"}}),
         QStringLiteral("6.2"), std::nullopt},
        {"agent under Wayland", P::agent,
         environment({{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_SESSION_TYPE", "wayland"}}), qt,
         R{QStringLiteral("wayland"), QStringLiteral("X11")}},
        {"agent forced onto X11 under Wayland", P::agent,
         environment({{"DISPLAY", ":0"},
                      {"WAYLAND_DISPLAY", "wayland-0"},
                      {"XDG_SESSION_TYPE", "wayland"},
                      {"QT_QPA_PLATFORM", "xcb"}}),
         qt, std::nullopt},
        {"agent without a display", P::agent, {}, qt, R{QString(), QStringLiteral("X11")}},
        {"document application under Wayland", P::documentApplication,
         environment({{"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_SESSION_TYPE", "wayland"}}), qt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SystemRequirement::check(c.program, c.env, c.qtVersion), c.expected);
    }
}

TEST(BundleVersionTest, ReadsInformationAndFallsBack)
{
    const auto info = [](std::initializer_list<std::pair<const char*, QJsonValue>> members) {
        QJsonObject o;
        for (const auto& [k, v] : members)
            o.insert(QString::fromLatin1(k), v);
        return o;
    };
    EXPECT_EQ(BundleVersion::fromInfoDictionary(info({{"CFBundleShortVersionString", QStringLiteral("2.0")}})),
              (BundleVersion{QStringLiteral("2.0"), QString(), std::nullopt}));
    EXPECT_EQ(BundleVersion::fromInfoDictionary(info({{"CFBundleShortVersionString", QStringLiteral("2.0")},
                                                      {"CFBundleVersion", QStringLiteral("7")},
                                                      {"QVBuildCommit", QString()}})),
              (BundleVersion{QStringLiteral("2.0"), QStringLiteral("7"), std::nullopt}));
    EXPECT_EQ(BundleVersion::fromInfoDictionary(info({{"CFBundleShortVersionString", 2}})), std::nullopt);
    EXPECT_EQ(BundleVersion::fromInfoDictionary(info({{"CFBundleVersion", QStringLiteral("7")}})), std::nullopt);

    const BundleVersion fallback{appVersion, QStringLiteral("dev"), std::nullopt};
    EXPECT_EQ(BundleVersion::resolve(std::nullopt), fallback);
    EXPECT_EQ(BundleVersion::resolve(info({})), fallback);
    EXPECT_EQ(fallback.displayString(), appVersion + QStringLiteral(" (dev)"));
    EXPECT_EQ((BundleVersion{QStringLiteral("2.0"), QStringLiteral("7"), QStringLiteral("abc")}).displayString(),
              QStringLiteral("2.0 (7 \u00B7 abc)"));
    EXPECT_NE((BundleVersion{QStringLiteral("2.0"), QStringLiteral("7"), QStringLiteral("abc")}),
              (BundleVersion{QStringLiteral("2.0"), QStringLiteral("7"), std::nullopt}));
    // The test program lies in no bundle.
    EXPECT_EQ(BundleVersion::current(), fallback);
}
