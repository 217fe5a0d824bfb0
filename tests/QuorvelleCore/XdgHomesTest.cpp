#include <functional>

#include <gtest/gtest.h>

#include "QuorvelleCore/Satellites/SatelliteLocations.h"

namespace qv {
namespace {

// Puts an environment variable back as it was.
class XdgHomesVariable final {
public:
    explicit XdgHomesVariable(const char* name)
        : m_name(name), m_was(qgetenv(name)), m_set(qEnvironmentVariableIsSet(name))
    {
    }
    ~XdgHomesVariable()
    {
        if (m_set)
            qputenv(m_name, m_was);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    QByteArray m_was;
    bool m_set;
};

// The data and cache folders follow one rule: the variable when it is an absolute path, else under the home.
TEST(XdgHomesTest, DataAndCacheFoldersFollowOneRule)
{
    XdgHomesVariable home("HOME");
    XdgHomesVariable data("XDG_DATA_HOME");
    XdgHomesVariable cache("XDG_CACHE_HOME");
    qputenv("HOME", "/home/s\xc3\xa3o");
    struct Case {
        const char* name;
        std::optional<QByteArray> value;
        QString dataHome;
        QString cacheHome;
    };
    const Case cases[] = {
        {"unset", std::nullopt, u"/home/s\u00e3o/.local/share"_qs, u"/home/s\u00e3o/.cache"_qs},
        {"empty", QByteArray(), u"/home/s\u00e3o/.local/share"_qs, u"/home/s\u00e3o/.cache"_qs},
        {"relative", QByteArray("cache"), u"/home/s\u00e3o/.local/share"_qs, u"/home/s\u00e3o/.cache"_qs},
        {"absolute", QByteArray("/var/x"), u"/var/x"_qs, u"/var/x"_qs},
        {"absolute, untidy", QByteArray("/var//x/./y/"), u"/var/x/y"_qs, u"/var/x/y"_qs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* variable : {"XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
            if (c.value)
                qputenv(variable, *c.value);
            else
                qunsetenv(variable);
        }
        EXPECT_EQ(SatelliteLocations::dataHome(), c.dataHome);
        EXPECT_EQ(SatelliteLocations::cacheHome(), c.cacheHome);
    }
}

}  // namespace
}  // namespace qv
