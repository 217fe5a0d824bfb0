#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "QuorvelleCore/System/ClamshellStatus.h"

using namespace qv;

namespace {

void writeLid(const QString& proc, const char* button, const char* state)
{
    const QString dir = proc + QLatin1String("/acpi/button/lid/") + QLatin1String(button);
    ASSERT_TRUE(QDir().mkpath(dir));
    QFile f(dir + QLatin1String("/state"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("state:      ") + state + '\n');
}

}  // namespace

TEST(ClamshellStatusTest, LogindFirstThenAcpiLid)
{
    QTemporaryDir proc;
    writeLid(proc.path(), "LID0", "closed");
    const auto logind = [](QVariantMap map) { return [map]() -> std::optional<QVariantMap> { return map; }; };
    struct Case {
        const char* name;
        std::function<std::optional<QVariantMap>()> logind;
        ClamshellStatus expected;
    };
    const Case cases[] = {
        {"logind answers everything",
         logind({{QStringLiteral("LidClosed"), false},
                 {QStringLiteral("HandleLidSwitch"), QStringLiteral("suspend")},
                 {QStringLiteral("BlockInhibited"), QStringLiteral("handle-lid-switch:sleep")}}),
         ClamshellStatus{false, true, true}},
        {"logind lacks LidClosed: the lid button decides",
         logind({{QStringLiteral("HandleLidSwitch"), QStringLiteral("ignore")},
                 {QStringLiteral("BlockInhibited"), QString()}}),
         ClamshellStatus{true, false, false}},
        {"a mistyped property is absent", logind({{QStringLiteral("LidClosed"), 1}}),
         ClamshellStatus{true, std::nullopt, std::nullopt}},
        {"no logind", [] { return std::optional<QVariantMap>(); }, ClamshellStatus{true, std::nullopt, std::nullopt}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ClamshellStatus::current({c.logind, proc.path()}), c.expected);
    }
    QTemporaryDir empty;
    EXPECT_EQ(ClamshellStatus::current({{}, empty.path()}), ClamshellStatus{});
    EXPECT_NE((ClamshellStatus{false, std::nullopt, std::nullopt}), ClamshellStatus{});
}
