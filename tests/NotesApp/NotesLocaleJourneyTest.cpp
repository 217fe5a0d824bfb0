// The text editor in a session whose system locale speaks one language and the suite another: its status bar counts
// characters and words, its font panel writes the font's size and its Open dialog lists kinds, sizes and dates, as
// the suite's language writes numbers, dates and forms.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>

#include "Common/Journey.h"
#include "Common/LocaleJourneyCase.h"
#include "Common/SessionDisplay.h"
#include "QuorvelleCore/Foundation/ByteCount.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QvTestPaths.h"

namespace qv::notes {
namespace {

using qv::test::Accessible;
using qv::test::AccessibleState;
using qv::test::LocaleJourneyCase;

class NotesLocaleJourney : public ::testing::TestWithParam<LocaleJourneyCase> {};

// Stores the case's languages, writes `bytes` as NAME in the journey's home and opens it in the editor; null, with
// the failure added, when the window never shows.
Accessible openInTheCasesLanguages(qv::test::Journey& journey, const LocaleJourneyCase& c, const QString& name,
                                   const QByteArray& bytes)
{
    if (!journey.problem().isEmpty()) {
        ADD_FAILURE() << journey.problem().toStdString();
        return {};
    }
    c.apply(journey);
    if (!c.storeSuiteLanguage(journey, QVCTL_PATH)) {
        ADD_FAILURE() << "the suite's language was not stored";
        return {};
    }
    const QString path = journey.home() + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()) {
        ADD_FAILURE() << "cannot write " << path.toStdString();
        return {};
    }
    file.close();
    if (!journey.start(QV_NOTES_PATH, {path})) {
        ADD_FAILURE() << journey.problem().toStdString();
        return {};
    }
    const Accessible window = journey.waitForWindow(name);
    if (window.isNull())
        ADD_FAILURE() << journey.describe();
    return window;
}

// A user whose system speaks one language chose the other for the suite and opens a text of 2400 characters in
// one word: the status bar says "2.400 caracteres  1 palavra" or "2,400 characters  1 word".
TEST_P(NotesLocaleJourney, theStatusBarCountsInTheSuitesLanguage)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    const LocaleJourneyCase& c = GetParam();
    const QLocale shown = c.suiteLocale();

    qv::test::Journey journey;
    const Accessible window = openInTheCasesLanguages(journey, c, QStringLiteral("palavra.txt"), QByteArray(2400, 'a'));
    ASSERT_FALSE(window.isNull());

    const QString characters = L::count(QStringLiteral("notes.status.characters"), 2400, shown);
    const QString words = L::count(QStringLiteral("notes.status.words"), 1, shown);
    const Accessible summary = journey.waitFor(window, [&](const Accessible& a) {
        return a.role() == u"label" && a.description().contains(characters) && a.description().contains(words);
    });
    EXPECT_FALSE(summary.isNull()) << "want \"" << characters.toStdString() << "\" and \"" << words.toStdString()
                                   << "\"\n"
                                   << journey.describe();
    const QStringList foreign = qv::test::foreignlyFormatted(c, qv::test::shownTexts(window));
    EXPECT_TRUE(foreign.isEmpty()) << foreign.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(journey.isRunning());
}

// The same user opens Format > Font…: the panel's size stepper writes the size with the suite's decimal mark
// ("13,0" or "13.0"), as Qt's own spin box does once the program's locale is Qt's default.
TEST_P(NotesLocaleJourney, theFontPanelWritesTheSizeInTheSuitesLanguage)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    const LocaleJourneyCase& c = GetParam();
    const QLocale shown = c.suiteLocale();
    const auto in = [&](const char* key) { return L::string(QString::fromLatin1(key), c.suiteLanguage()); };

    qv::test::Journey journey;
    const Accessible window = openInTheCasesLanguages(journey, c, QStringLiteral("fonte.txt"), QByteArray("texto\n"));
    ASSERT_FALSE(window.isNull());

    ASSERT_TRUE(journey.chooseMenuItem(window, {in("notes.menu.format"), in("notes.menu.font")})) << journey.describe();
    const Accessible panel = journey.waitFor(journey.application(), [&](const Accessible& a) {
        return a.name() == in("notes.font.title") && a.has(AccessibleState::showing)
               && (a.role() == u"dialog" || a.role() == u"frame");
    });
    ASSERT_FALSE(panel.isNull()) << journey.describe();
    const Accessible stepper = journey.waitFor(panel, [](const Accessible& a) {
        return a.role() == u"spin box" && a.has(AccessibleState::showing) && a.value().has_value();
    });
    ASSERT_FALSE(stepper.isNull()) << journey.describe();
    const double size = *stepper.value();
    const QString want = shown.toString(size, 'f', 1);
    ASSERT_NE(want, c.systemLocale().toString(size, 'f', 1)) << "the two languages write the size alike";
    EXPECT_EQ(stepper.text().toStdString(), want.toStdString()) << journey.describe();
    const QStringList foreign = qv::test::foreignlyFormatted(c, qv::test::shownTexts(panel));
    EXPECT_TRUE(foreign.isEmpty()) << foreign.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(journey.isRunning());
}

// The same user opens a text of 1234 lines and chooses Edit > Go to Line…: the question names the last line as the
// suite's language writes the number ("1.234" or "1,234"), and its field stands between its words and its buttons.
TEST_P(NotesLocaleJourney, theGoToLineQuestionNamesTheLastLineInTheSuitesLanguage)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    const LocaleJourneyCase& c = GetParam();
    const QLocale shown = c.suiteLocale();
    const auto in = [&](const char* key) { return L::string(QString::fromLatin1(key), c.suiteLanguage()); };

    qv::test::Journey journey;
    const Accessible window =
        openInTheCasesLanguages(journey, c, QStringLiteral("linhas.txt"), QByteArray("linha\n").repeated(1233));
    ASSERT_FALSE(window.isNull());

    ASSERT_TRUE(journey.chooseMenuItem(window, {in("notes.menu.edit"), in("notes.menu.goToLine")}))
        << journey.describe();
    const QString body = in("notes.goToLine.body").arg(shown.toString(1234));
    ASSERT_NE(body, in("notes.goToLine.body").arg(c.systemLocale().toString(1234)))
        << "the two languages write the number alike";
    const Accessible words = journey.waitFor(journey.application(), [&](const Accessible& a) {
        return a.role() == u"label" && a.name() == body && a.has(AccessibleState::showing);
    });
    EXPECT_FALSE(words.isNull()) << "want \"" << body.toStdString() << "\"\n" << journey.describe();
    const Accessible field = journey.waitFor(journey.application(), [&](const Accessible& a) {
        return a.role() == u"text" && a.name() == in("notes.goToLine.title") && a.has(AccessibleState::showing);
    });
    const Accessible go = journey.waitFor(journey.application(), [&](const Accessible& a) {
        return a.role() == u"push button" && a.name() == in("notes.goToLine.confirm")
               && a.has(AccessibleState::showing);
    });
    ASSERT_FALSE(field.isNull() || go.isNull() || words.isNull()) << journey.describe();
    EXPECT_GE(field.extents().top(), words.extents().bottom()) << journey.describe();
    EXPECT_LE(field.extents().bottom(), go.extents().top()) << journey.describe();
    ASSERT_TRUE(journey.display().keys(QStringLiteral("Escape")));
    EXPECT_TRUE(journey.waitFor([&] { return !field.has(AccessibleState::showing); })) << journey.describe();
    EXPECT_TRUE(journey.isRunning());
}

// The same user has a second launch hand over a file that is gone before it is read: the alert gives the cause in
// the suite's language, as it names the file, not in the system's words for the error.
TEST_P(NotesLocaleJourney, aFileThatCannotBeOpenedIsToldAboutInTheSuitesLanguage)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    const LocaleJourneyCase& c = GetParam();
    const auto in = [&](const char* key) { return L::string(QString::fromLatin1(key), c.suiteLanguage()); };

    qv::test::Journey journey;
    const Accessible window = openInTheCasesLanguages(journey, c, QStringLiteral("aberto.txt"), QByteArray("texto\n"));
    ASSERT_FALSE(window.isNull());

    const QString gone = journey.home() + QStringLiteral("/sumiu ç.txt");
    QProcess second;
    second.setProcessEnvironment(journey.environment());
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(QV_NOTES_PATH, {gone});
    ASSERT_TRUE(second.waitForStarted());
    ASSERT_TRUE(second.waitForFinished(int(qv::test::Journey::kBound.count()))) << journey.describe();
    EXPECT_EQ(second.exitCode(), 0) << second.readAll().toStdString();
    const Accessible title = journey.waitFor(journey.application(), [&](const Accessible& a) {
        return a.name().contains(in("notes.alert.openFailed.title")) && a.has(AccessibleState::showing);
    });
    ASSERT_FALSE(title.isNull()) << journey.describe();
    const QString told = gone + QStringLiteral(": ") + in("notes.error.textFile.missing");
    const Accessible cause = journey.waitFor(journey.application(), [&](const Accessible& a) {
        return a.name() == told && a.has(AccessibleState::showing);
    });
    EXPECT_FALSE(cause.isNull()) << "want \"" << told.toStdString() << "\"\n" << journey.describe();
    EXPECT_TRUE(journey.isRunning());
}

// The same user opens File > Open…: Qt's file dialog lists a folder's kind, a file's size and its date as the suite's
// language writes them ("Pasta", "1,50 KiB", "05/03/2024 14:07"), not as the system's locale does.
TEST_P(NotesLocaleJourney, theOpenDialogListsKindsSizesAndDatesInTheSuitesLanguage)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    const LocaleJourneyCase& c = GetParam();
    const QLocale shown = c.suiteLocale();
    const auto in = [&](const char* key) { return L::string(QString::fromLatin1(key), c.suiteLanguage()); };

    qv::test::Journey journey;
    ASSERT_TRUE(journey.problem().isEmpty()) << journey.problem().toStdString();
    c.apply(journey);
    ASSERT_TRUE(c.storeSuiteLanguage(journey, QVCTL_PATH));
    const QDateTime when(QDate(2024, 3, 5), QTime(14, 7));
    constexpr qint64 kBytes = 1'500'000;  // "1,5 MB" and "1.5 MB": the size follows the language too
    const QString path = journey.home() + QStringLiteral("/lista.txt");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(QByteArray(kBytes, 'a')), kBytes);
        ASSERT_TRUE(file.flush());
        ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
    }
    ASSERT_TRUE(QDir(journey.home()).mkpath(QStringLiteral("Fotos")));
    ASSERT_TRUE(journey.start(QV_NOTES_PATH, {path})) << journey.problem().toStdString();
    const Accessible window = journey.waitForWindow(QStringLiteral("lista.txt"));
    ASSERT_FALSE(window.isNull()) << journey.describe();

    ASSERT_TRUE(journey.chooseMenuItem(window, {in("notes.menu.file"), in("notes.menu.open")})) << journey.describe();
    const Accessible dialog = journey.waitFor(journey.application(), [&](const Accessible& a) {
        return a.name() == in("notes.menu.open") && a.has(AccessibleState::showing)
               && (a.role() == u"dialog" || a.role() == u"frame");
    });
    ASSERT_FALSE(dialog.isNull()) << journey.describe();
    const QStringList want{L::string(QStringLiteral("common.fileKind.folder"), c.suiteLanguage()),
                           qv::fileSizeText(kBytes, shown), shown.toString(when, QLocale::ShortFormat)};
    ASSERT_NE(want[2], c.systemLocale().toString(when, QLocale::ShortFormat)) << "the two languages write dates alike";
    QStringList texts;
    EXPECT_TRUE(journey.waitFor([&] {
        texts = qv::test::shownTexts(dialog);
        for (const QString& text : want)
            if (!texts.contains(text))
                return false;
        return true;
    })) << "want \""
        << want.join(QStringLiteral("\", \"")).toStdString() << "\" among\n"
        << texts.join(u'\n').toStdString();
    const QStringList foreign = qv::test::foreignlyFormatted(c, texts);
    EXPECT_TRUE(foreign.isEmpty()) << foreign.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(journey.isRunning());
}

// The same user leaves File > Open… open and turns the suite to the other language (the system's): the dialog's
// name, Qt's own texts in it and its list's kinds, sizes and dates speak the new language at once, and the window
// behind it too, with the dialog still open.
TEST_P(NotesLocaleJourney, anOpenDialogAndItsWindowFollowALanguageChange)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    const LocaleJourneyCase& c = GetParam();
    const LocaleJourneyCase changed{c.system, c.isPortuguese() ? "en" : "pt-BR"};
    const QString before = c.suiteLanguage();
    const QString after = changed.suiteLanguage();
    const auto in = [](const char* key, const QString& language) {
        return L::string(QString::fromLatin1(key), language);
    };

    qv::test::Journey journey;
    ASSERT_TRUE(journey.problem().isEmpty()) << journey.problem().toStdString();
    c.apply(journey);
    ASSERT_TRUE(LocaleJourneyCase::announcesChanges(journey, QVCTL_PATH));
    ASSERT_TRUE(c.storeSuiteLanguage(journey, QVCTL_PATH));
    const QDateTime when(QDate(2024, 3, 5), QTime(14, 7));
    constexpr qint64 kBytes = 1'500'000;  // "1,5 MB" and "1.5 MB": the size follows the language too
    const QString path = journey.home() + QStringLiteral("/troca.txt");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(QByteArray(kBytes, 'a')), kBytes);
        ASSERT_TRUE(file.flush());
        ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
    }
    ASSERT_TRUE(QDir(journey.home()).mkpath(QStringLiteral("Fotos")));
    ASSERT_TRUE(journey.start(QV_NOTES_PATH, {path})) << journey.problem().toStdString();
    const Accessible window = journey.waitForWindow(QStringLiteral("troca.txt"));
    ASSERT_FALSE(window.isNull()) << journey.describe();

    ASSERT_TRUE(journey.chooseMenuItem(window, {in("notes.menu.file", before), in("notes.menu.open", before)}))
        << journey.describe();
    const auto dialogIn = [&](const QString& language) {
        return [&journey, name = in("notes.menu.open", language)] {
            return journey.application().find([&](const Accessible& a) {
                return a.name() == name && a.has(AccessibleState::showing)
                       && (a.role() == u"dialog" || a.role() == u"frame");
            });
        };
    };
    Accessible dialog;
    ASSERT_TRUE(journey.waitFor([&] { return !(dialog = dialogIn(before)()).isNull(); })) << journey.describe();
    const auto listed = [&](const QString& language) {
        const QLocale locale = L::locale(language);
        return QStringList{in("common.fileKind.folder", language), qv::fileSizeText(kBytes, locale),
                           locale.toString(when, QLocale::ShortFormat)};
    };
    QStringList texts;
    const auto shows = [&](const QStringList& want) {
        texts = qv::test::shownTexts(dialog);
        for (const QString& text : want)
            if (!texts.contains(text))
                return false;
        return true;
    };
    ASSERT_TRUE(journey.waitFor([&] { return shows(listed(before)); })) << texts.join(u'\n').toStdString();

    ASSERT_TRUE(changed.storeSuiteLanguage(journey, QVCTL_PATH));
    EXPECT_TRUE(journey.waitFor([&] { return !(dialog = dialogIn(after)()).isNull(); }))
        << "the dialog is still named in the language left\n"
        << journey.describe();
    const QStringList want = listed(after);
    EXPECT_TRUE(journey.waitFor([&] {
        return shows(want) && qv::test::leftInLanguage(texts, before, after).isEmpty();
    })) << "want \""
        << want.join(QStringLiteral("\", \"")).toStdString() << "\" and none of \""
        << qv::test::leftInLanguage(texts, before, after).join(QStringLiteral("\", \"")).toStdString() << "\" among\n"
        << texts.join(u'\n').toStdString();
    // Qt's own texts: the title of its list's kind column.
    const QString kindBefore = c.isPortuguese() ? QStringLiteral("Tipo") : QStringLiteral("Type");
    const QString kindAfter = c.isPortuguese() ? QStringLiteral("Type") : QStringLiteral("Tipo");
    EXPECT_TRUE(texts.contains(kindAfter) && !texts.contains(kindBefore)) << texts.join(u'\n').toStdString();

    // The window behind it.
    QStringList left;
    EXPECT_TRUE(journey.waitFor([&] {
        left = qv::test::leftInLanguage(qv::test::shownTexts(window), before, after);
        return left.isEmpty();
    })) << left.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(journey.isRunning());
}

INSTANTIATE_TEST_SUITE_P(Languages, NotesLocaleJourney, qv::test::localeJourneyCases(),
                         qv::test::localeJourneyCaseName);

}  // namespace
}  // namespace qv::notes
