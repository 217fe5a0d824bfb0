#pragma once

// A program started in a session whose system locale (LANG, LC_ALL) speaks one language while the suite's chosen
// language is the other: what a locale journey runs in, both ways round.

#include <ostream>

#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include "Common/Journey.h"
#include "Common/PrivateFolders.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::test {

struct LocaleJourneyCase {
    /// The system's locale, as LANG and LC_ALL name it.
    const char* system;
    /// The suite's language, as the preferences store it.
    const char* suite;

    QString suiteLanguage() const { return QString::fromLatin1(suite); }
    QLocale suiteLocale() const { return QLocale(QString::fromLatin1(suite).replace(u'-', u'_')); }
    QLocale systemLocale() const { return QLocale(QString::fromLatin1(system).section(u'.', 0, 0)); }
    bool isPortuguese() const { return suiteLocale().language() == QLocale::Portuguese; }

    /// The program's environment says the system's locale, and only it.
    void apply(Journey& journey) const
    {
        QProcessEnvironment& environment = journey.environment();
        for (const char* name : {"LC_MESSAGES", "LC_NUMERIC", "LC_TIME", "LANGUAGE"})
            environment.remove(QString::fromLatin1(name));
        environment.insert(QStringLiteral("LANG"), QString::fromLatin1(system));
        environment.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(system));
    }

    /// Makes the session's signing key anew, through qvctl, so that a record stored while the program runs is
    /// announced to it (the program reads the key as it starts).
    [[nodiscard]] static bool announcesChanges(Journey& journey, const QString& qvctl)
    {
        const ProcessResult rotated =
            runProgram(qvctl, {QStringLiteral("token"), QStringLiteral("rotate")}, journey.environment());
        EXPECT_EQ(rotated.exitCode, 0) << rotated.err.toStdString();
        return rotated.exitCode == 0;
    }

    /// Stores the suite's language as the user's choice, through qvctl, with `more` fields of the record
    /// (`"enabledModuleIDs":["clipboard"]`).
    [[nodiscard]] bool storeSuiteLanguage(Journey& journey, const QString& qvctl, const QString& more = {}) const
    {
        const QString record =
            QStringLiteral(R"({"language":"%1"%2})").arg(suiteLanguage(), more.isEmpty() ? QString() : u',' + more);
        const ProcessResult stored =
            runProgram(qvctl, {QStringLiteral("prefs"), QStringLiteral("put"), QStringLiteral("rerur"), record},
                       journey.environment());
        EXPECT_EQ(stored.exitCode, 0) << stored.err.toStdString();
        return stored.exitCode == 0;
    }
};

/// Texts among `texts` that write a number, size, percentage, duration, date or count as the language other than the
/// suite's writes it (or that count in the wrong form): "1.5 MB" or "0.3 s" or "1,234" or "March" or "1 items" in a
/// Portuguese suite ("1 item" is both languages'), "1,5 MB" or "0,3 s" or "1.234" or "março" or "2 arquivos" in an
/// English one.
inline QStringList foreignlyFormatted(const LocaleJourneyCase& c, const QStringList& texts)
{
    static const QRegularExpression english(QStringLiteral(
        R"((\b\d+\.\d+ ?(bytes?|KB|MB|GB|TB|%|s\b))|(\b\d{1,3}(,\d{3})+\b)|\b(January|February|March|April|June|July|)"
        R"(August|September|October|November|December|Monday|Tuesday|Wednesday|Thursday|Friday|Saturday|Sunday)\b|)"
        R"(\b\d+ (items|results?|files?|folders?|drafts?|words?|characters?|windows?)\b)"));
    static const QRegularExpression portuguese(
        QStringLiteral(
            R"((\b\d+,\d+ ?(bytes?|KB|MB|GB|TB|%|s\b))|(\b\d{1,3}(\.\d{3})+\b)|\b(janeiro|fevereiro|março|abril|maio|)"
            R"(junho|julho|agosto|setembro|outubro|novembro|dezembro|segunda-feira|terça-feira|quarta-feira|quinta-feira|)"
            R"(sexta-feira|sábado|domingo)\b|\b\d+ (itens|resultados?|arquivos?|pastas?|rascunhos?|palavras?|)"
            R"(caracteres|caractere|janelas?)\b)"),
        QRegularExpression::CaseInsensitiveOption);
    // Counts in the wrong form of the suite's own language.
    static const QRegularExpression englishForm(QStringLiteral(R"(\b1 (items|results|files|folders|drafts|words)\b)"));
    static const QRegularExpression portugueseForm(
        QStringLiteral(R"(\b[01] (itens|resultados|arquivos|pastas|rascunhos|palavras)\b)"));
    const QRegularExpression& foreign = c.isPortuguese() ? english : portuguese;
    const QRegularExpression& wrongForm = c.isPortuguese() ? portugueseForm : englishForm;
    QStringList out;
    for (const QString& text : texts)
        if (foreign.match(text).hasMatch() || wrongForm.match(text).hasMatch())
            out.append(text);
    return out;
}

/// Every name, description and text below `root` that shows.
inline QStringList shownTexts(const Accessible& root)
{
    QStringList texts;
    for (const Accessible& object : root.findAll([](const Accessible& a) { return a.has(AccessibleState::showing); }))
        for (const QString& text : {object.name(), object.description(), object.text()})
            if (!text.isEmpty() && !texts.contains(text))
                texts.append(text);
    return texts;
}

/// Texts among `texts` that the strings table of `from` writes and that of `to` writes otherwise: what a window still
/// says in the language it was told to leave. A text with placeholders counts when the rest of it is whole and
/// long enough to tell ("Abrir %1" matches "Abrir Notas" but not what `to` writes for the same key).
inline QStringList leftInLanguage(const QStringList& texts, const QString& from, const QString& to)
{
    QStringList whole;
    QList<std::pair<QRegularExpression, QRegularExpression>> patterns;
    static const QRegularExpression placeholder(QStringLiteral("%\\d+"));
    const auto pattern = [](const QString& text) {
        QString expression;
        qsizetype from = 0;
        for (auto match = placeholder.globalMatch(text); match.hasNext();) {
            const auto m = match.next();
            expression += QRegularExpression::escape(text.mid(from, m.capturedStart() - from)) + QStringLiteral(".+");
            from = m.capturedEnd();
        }
        expression += QRegularExpression::escape(text.mid(from));
        return QRegularExpression(QRegularExpression::anchoredPattern(expression));
    };
    // A word both tables write (for different keys) tells nothing.
    QSet<QString> spoken;
    for (const QString& key : L::allKeys(L::bundle(), to))
        spoken.insert(L::string(key, to));
    for (const QString& key : L::allKeys(L::bundle(), from)) {
        const QString was = L::string(key, from);
        const QString now = L::string(key, to);
        if (was == now || spoken.contains(was))
            continue;
        if (!was.contains(placeholder)) {
            whole.append(was);
            continue;
        }
        QString literal = was;
        literal.remove(placeholder);
        if (literal.simplified().size() >= 4)
            patterns.append({pattern(was), pattern(now)});
    }
    QStringList out;
    for (const QString& text : texts) {
        bool stale = whole.contains(text);
        for (auto p = patterns.cbegin(); !stale && p != patterns.cend(); ++p)
            stale = p->first.match(text).hasMatch() && !p->second.match(text).hasMatch();
        if (stale && !out.contains(text))
            out.append(text);
    }
    return out;
}

/// Waits until nothing shown below `window` is left in the language `before` or formatted otherwise than `changed`
/// writes numbers and dates; the failure names what was left among all that showed.
inline ::testing::AssertionResult speaksOnly(Journey& journey, const Accessible& window,
                                             const LocaleJourneyCase& changed, const QString& before)
{
    QStringList texts;
    QStringList left;
    QStringList foreign;
    if (journey.waitFor([&] {
            texts = shownTexts(window);
            left = leftInLanguage(texts, before, changed.suiteLanguage());
            foreign = foreignlyFormatted(changed, texts);
            return left.isEmpty() && foreign.isEmpty();
        }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "left \"" << left.join(QStringLiteral("\", \"")).toStdString()
                                         << "\", foreign \"" << foreign.join(QStringLiteral("\", \"")).toStdString()
                                         << "\" among\n"
                                         << texts.join(u'\n').toStdString();
}

inline void PrintTo(const LocaleJourneyCase& c, std::ostream* out)
{
    *out << "system " << c.system << ", suite " << c.suite;
}

inline auto localeJourneyCases()
{
    return ::testing::Values(LocaleJourneyCase{"en_US.UTF-8", "pt-BR"}, LocaleJourneyCase{"pt_BR.UTF-8", "en"});
}

inline std::string localeJourneyCaseName(const ::testing::TestParamInfo<LocaleJourneyCase>& info)
{
    return info.param.isPortuguese() ? "englishSystemPortugueseSuite" : "portugueseSystemEnglishSuite";
}

}  // namespace qv::test
