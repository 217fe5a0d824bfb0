#include <atomic>
#include <thread>

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "QuorvelleCore/Foundation/ByteCount.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Keys/ShortcutScope.h"
#include "QuorvelleCore/Keys/ShortcutStyle.h"
#include "QuorvelleCore/Keys/TwinRule.h"
#include "QuorvelleCore/Modules/ModuleKind.h"
#include "QuorvelleCore/Modules/OnboardingPendingReason.h"
#include "QuorvelleCore/System/SystemSetting.h"
#include "QvTestPaths.h"

using namespace qv;

namespace {

class LTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        L::setPreferredLanguage(std::nullopt);
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("bundle")));
    }
    void TearDown() override { L::setPreferredLanguage(std::nullopt); }

    void writeTable(const QString& name, const QByteArray& json, const QString& folder = QStringLiteral("bundle"))
    {
        QFile f(m_dir.filePath(folder + u'/' + name + QStringLiteral(".json")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(json);
    }
    void writeStandardTables()
    {
        writeTable(QStringLiteral("pt-BR"), R"({"greeting":"olá","only.pt":"só aqui"})");
        writeTable(QStringLiteral("en"), R"({"greeting":"hello"})");
    }
    QString bundle() const { return m_dir.filePath(QStringLiteral("bundle")); }

    QTemporaryDir m_dir;
};

QSet<QString> placeholders(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("%(\\d+)"));
    QSet<QString> out;
    for (auto it = pattern.globalMatch(text); it.hasNext();)
        out.insert(it.next().captured(0));
    return out;
}

}  // namespace

TEST_F(LTest, CandidatesForOneTag)
{
    struct Case {
        const char* tag;
        QStringList expected;
    };
    const Case cases[] = {
        {"en-GB", {"en-GB", "en-gb", "en"}},
        {"pt_PT", {"pt_PT", "pt_pt", "pt", "pt-BR", "pt-br"}},
        {"en", {"en"}},
        {"", {}},
        {"PT", {"PT", "pt", "pt-BR", "pt-br"}},
        {"pt-BR", {"pt-BR", "pt-br", "pt"}},
        {"zh-Hant-TW", {"zh-Hant-TW", "zh-hant-tw", "zh"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        EXPECT_EQ(L::candidates(QString::fromUtf8(c.tag)), c.expected);
    }
}

TEST_F(LTest, LanguageChoiceAndFallbacks)
{
    writeStandardTables();
    writeTable(QStringLiteral("en"), R"({"greeting":"outside"})", QStringLiteral("."));
    struct Case {
        const char* name;
        std::optional<QString> override;
        std::optional<QString> language;
        QStringList system;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"override beats the system", "en", std::nullopt, {"pt-BR"}, "greeting", "hello"},
        {"unknown override and system fall back to pt-BR", "de", std::nullopt, {"de-DE", "fr-FR"}, "greeting", "olá"},
        {"pt finds pt-BR", "pt", std::nullopt, {"en"}, "greeting", "olá"},
        {"regional English finds en", std::nullopt, std::nullopt, {"en-GB"}, "greeting", "hello"},
        {"system order is kept", std::nullopt, std::nullopt, {"fr-FR", "en-US", "pt-BR"}, "greeting", "hello"},
        {"explicit language beats the preferred language", "en", "pt-BR", {"en"}, "greeting", "olá"},
        {"empty explicit language adds nothing", "en", "", {"pt-BR"}, "greeting", "hello"},
        {"the chosen table answers even without the key", "en", std::nullopt, {"pt-BR"}, "only.pt", "only.pt"},
        {"a missing key is the key", std::nullopt, std::nullopt, {"pt-BR"}, "no.such.key", "no.such.key"},
        {"tags never leave the bundle", "../en", std::nullopt, {"./en"}, "greeting", "olá"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        L::setPreferredLanguage(c.override);
        EXPECT_EQ(L::string(QString::fromUtf8(c.key), c.language, bundle(), c.system), QString::fromUtf8(c.expected));
    }
}

TEST_F(LTest, LocaleFollowsTheResolvedLanguageNotTheSystem)
{
    writeStandardTables();
    struct Case {
        const char* name;
        std::optional<QString> override;
        QStringList system;
        const char* expected;
    };
    const Case cases[] = {
        {"suite in Portuguese on an English system", "pt-BR", {"en-US"}, "pt_BR"},
        {"suite in English on a Portuguese system", "en", {"pt-BR"}, "en_US"},
        {"English keeps the system's British region", "en", {"pt-BR", "en-GB"}, "en_GB"},
        {"pt keeps Portugal's region", "pt", {"pt-PT"}, "pt_PT"},
        {"no choice: the system's language that has texts", std::nullopt, {"de-DE", "en-AU"}, "en_AU"},
        {"no texts for any: Brazilian Portuguese", std::nullopt, {"de-DE"}, "pt_BR"},
        {"a C system falls back with the texts", std::nullopt, {"C"}, "pt_BR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        L::setPreferredLanguage(c.override);
        EXPECT_EQ(L::locale(std::nullopt, bundle(), c.system).name(), QString::fromLatin1(c.expected));
    }
}

TEST_F(LTest, NumbersAndSizesFollowTheTextsLanguage)
{
    // The process's own default stays the system's here: what the suite shows must not depend on it.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    L::setPreferredLanguage(QStringLiteral("pt-BR"));
    const QLocale pt = L::locale();
    EXPECT_EQ(formatByteCount(1'500, {}, pt), QStringLiteral("2 KB"));
    EXPECT_EQ(formatByteCount(1'500'000, {}, pt), QStringLiteral("1,5 MB"));
    EXPECT_EQ(pt.toString(1234567), QStringLiteral("1.234.567"));
    L::setPreferredLanguage(QStringLiteral("en"));
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    const QLocale en = L::locale();
    EXPECT_EQ(formatByteCount(1'500'000, {}, en), QStringLiteral("1.5 MB"));
    EXPECT_EQ(en.toString(1234567), QStringLiteral("1,234,567"));
    L::applyLocale();
    EXPECT_EQ(QLocale().toString(1234567), QStringLiteral("1,234,567"));
    QLocale::setDefault(QLocale::system());
}

TEST_F(LTest, QtsOwnTextsFollowTheLanguage)
{
    // Qt's file dialogs and standard buttons would otherwise speak English in a Portuguese window.
    const auto cancel = [] { return QCoreApplication::translate("QPlatformTheme", "Cancel"); };
    L::setPreferredLanguage(QStringLiteral("pt-BR"));
    L::applyLocale();
    EXPECT_EQ(cancel(), QStringLiteral("Cancelar"));
    L::setPreferredLanguage(QStringLiteral("en"));
    L::applyLocale();
    EXPECT_EQ(cancel(), QStringLiteral("Cancel"));
    L::setPreferredLanguage(QStringLiteral("pt-BR"));
    L::applyLocale();
    EXPECT_EQ(cancel(), QStringLiteral("Cancelar"));
    QLocale::setDefault(QLocale::system());
}

TEST_F(LTest, PluralCategoriesByLanguage)
{
    struct Case {
        double count;
        int decimals;
        const char* en;
        const char* pt;
    };
    // Portuguese counts 0 and 1.5 as one ("0 item", "1,5 item"), English neither.
    const Case cases[] = {
        {0, 0, "other", "one"},   {1, 0, "one", "one"},   {2, 0, "other", "other"},
        {1.5, 1, "other", "one"}, {1, 1, "other", "one"}, {1'000'000, 0, "other", "many"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(L::pluralCategory(c.count, c.decimals, QLocale(QStringLiteral("en_US"))), QString::fromLatin1(c.en));
        EXPECT_EQ(L::pluralCategory(c.count, c.decimals, QLocale(QStringLiteral("pt_BR"))), QString::fromLatin1(c.pt));
    }
}

TEST_F(LTest, CountsChooseTheirForm)
{
    writeTable(QStringLiteral("pt-BR"), R"({"files.one":"%1 arquivo","files":"%1 arquivos","bare":"%1 coisas"})");
    writeTable(QStringLiteral("en"), R"j({"files.one":"%1 file","files":"%1 files","sel":"%1 selected (%2)"})j");
    struct Case {
        const char* locale;
        qint64 count;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"en_US", 0, "files", "0 files"},
        {"en_US", 1, "files", "1 file"},
        {"en_US", 2, "files", "2 files"},
        {"en_US", 1234, "files", "1,234 files"},
        {"pt_BR", 0, "files", "0 arquivo"},
        {"pt_BR", 1, "files", "1 arquivo"},
        {"pt_BR", 2, "files", "2 arquivos"},
        {"pt_BR", 1234, "files", "1.234 arquivos"},
        {"pt_BR", 1'000'000, "files", "1.000.000 arquivos"},  // no "many" form: the key's own text
        {"pt_BR", 1, "bare", "1 coisas"},                     // no "one" form either
        {"en_US", 1, "sel", "1 selected (%2)"},               // later placeholders stay for the caller
        {"en_US", 1, "none", "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + std::to_string(c.count));
        EXPECT_EQ(L::count(QString::fromLatin1(c.key), c.count, QLocale(QString::fromLatin1(c.locale)), bundle()),
                  QString::fromUtf8(c.expected));
    }
}

TEST_F(LTest, MissingOrUnreadableTablesGiveTheKey)
{
    EXPECT_EQ(L::string(QStringLiteral("greeting"), QStringLiteral("en"), bundle(), {}), QStringLiteral("greeting"));
    EXPECT_FALSE(L::resolvedTable(QStringLiteral("en"), bundle(), {}));
    EXPECT_TRUE(L::allKeys(bundle(), QStringLiteral("en")).isEmpty());

    writeTable(QStringLiteral("en"), R"({"greeting":"hello","count":3})");
    writeTable(QStringLiteral("pt-BR"), "not json");
    EXPECT_EQ(L::string(QStringLiteral("greeting"), QStringLiteral("en"), bundle(), {}), QStringLiteral("greeting"));
    EXPECT_TRUE(L::allKeys(bundle(), QStringLiteral("en")).isEmpty());
    EXPECT_EQ(L::string(QStringLiteral("greeting"), std::nullopt, bundle(), {}), QStringLiteral("greeting"));
    EXPECT_TRUE(L::allKeys(bundle(), QStringLiteral("pt-BR")).isEmpty());
}

TEST_F(LTest, AllKeysOfOneLanguageOnly)
{
    writeStandardTables();
    EXPECT_EQ(L::allKeys(bundle(), QStringLiteral("pt")), (QSet<QString>{"greeting", "only.pt"}));
    EXPECT_EQ(L::allKeys(bundle(), QStringLiteral("en-US")), (QSet<QString>{"greeting"}));
    EXPECT_TRUE(L::allKeys(bundle(), QStringLiteral("de")).isEmpty());  // no fall-back for one tag
}

TEST_F(LTest, OverrideIsNeverTorn)
{
    const QString a = QStringLiteral("en");
    const QString b = QStringLiteral("pt-BR-with-a-longer-tag");
    std::atomic<bool> done = false;
    std::thread writer([&] {
        for (int i = 0; i < 20000; ++i)
            L::setPreferredLanguage(i % 3 == 2 ? std::nullopt : std::optional<QString>(i % 2 ? a : b));
        done = true;
    });
    int bad = 0;
    while (!done) {
        const auto v = L::preferredLanguage();
        if (v && *v != a && *v != b)
            ++bad;
    }
    writer.join();
    EXPECT_EQ(bad, 0);
}

TEST_F(LTest, SuiteTablesHoldTheSameKeysAndPlaceholders)
{
    const QSet<QString> pt = L::allKeys(L::bundle(), QStringLiteral("pt-BR"));
    const QSet<QString> en = L::allKeys(L::bundle(), QStringLiteral("en"));
    ASSERT_FALSE(pt.isEmpty());
    EXPECT_EQ(pt - en, QSet<QString>()) << "keys only in pt-BR";
    EXPECT_EQ(en - pt, QSet<QString>()) << "keys only in en";
    for (const QString& key : pt& en) {
        SCOPED_TRACE(qPrintable(key));
        const QString ptText = L::string(key, QStringLiteral("pt-BR"));
        const QString enText = L::string(key, QStringLiteral("en"));
        EXPECT_NE(ptText, key);
        EXPECT_NE(enText, key);
        EXPECT_EQ(placeholders(ptText), placeholders(enText));
    }
    L::setPreferredLanguage(QStringLiteral("en"));
    EXPECT_EQ(L::string(QStringLiteral("prefs.modules.title")), QStringLiteral("Modules"));
    EXPECT_EQ(L::string(QStringLiteral("prefs.modules.title"), QStringLiteral("pt")), QStringLiteral("Módulos"));
}

// Keys written literally in the sources, and the keys the core's own functions hand out, exist in both tables.
TEST_F(LTest, KeysUsedByTheCodeExist)
{
    QSet<QString> used{
        sectionTitleKey(ModuleKind::builtIn),
        sectionTitleKey(ModuleKind::satellite),
        messageKey(OnboardingPendingReason::explorerClosed),
        SystemSetting::nativeTiling().titleKey,
        QStringLiteral("prefs.general.hotkeyConflict"),
        QStringLiteral("prefs.general.hotkeyRegistrationFailed"),
    };
    for (auto v : allCases<TwinRule>())
        used.insert(titleKey(v));
    for (auto v : allCases<ShortcutScope>())
        used.insert(titleKey(v));
    for (auto v : allCases<ShortcutStyle>())
        used.insert(titleKey(v));

    // Only whole keys: a literal that is the start of a built-up key ("notes.encoding." + raw) is no key.
    static const QRegularExpression call(
        QStringLiteral(R"re(L::string\(\s*(?:QStringLiteral\("([A-Za-z0-9.]+)"\)|u?"([A-Za-z0-9.]+)")\s*[,)])re"));
    QDirIterator files(qv::test::sourcePath(u"src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile f(files.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        for (auto it = call.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            used.insert(m.hasCaptured(1) ? m.captured(1) : m.captured(2));
        }
    }

    const QSet<QString> pt = L::allKeys(L::bundle(), QStringLiteral("pt-BR"));
    const QSet<QString> en = L::allKeys(L::bundle(), QStringLiteral("en"));
    for (const QString& key : used) {
        EXPECT_TRUE(pt.contains(key)) << "pt-BR lacks " << qPrintable(key);
        EXPECT_TRUE(en.contains(key)) << "en lacks " << qPrintable(key);
    }
}

TEST_F(LTest, QvctlText)
{
    struct Case {
        QStringList args;
        int exit;
        const char* out;
    };
    const Case cases[] = {
        {{"prefs.modules.title", "--language", "en"}, 0, "Modules"},
        {{"--language", "pt", "prefs.modules.title"}, 0, "Módulos"},
        {{"no.such.key", "--language", "en"}, 0, "no.such.key"},
        {{}, 2, ""},
        {{"a", "b"}, 2, ""},
        {{"a", "--language"}, 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.args.join(u' ')));
        QProcess p;
        p.start(QVCTL_PATH, QStringList{QStringLiteral("text")} + c.args);
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), c.exit);
        EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), QString::fromUtf8(c.out));
    }
}
