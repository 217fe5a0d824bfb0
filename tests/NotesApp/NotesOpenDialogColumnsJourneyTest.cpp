// The text editor's Open dialog, the suite's shared file dialog, shows each file's size, kind and date whole at the
// size it opens with, in either language: Qt's own columns have the room of "128.88 GB" and "mp3Folder" only, and a
// size such as "55,31 MiB" or a kind such as "Apresentação do PowerPoint 2007" showed cut.
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QMimeDatabase>
#include <QScreen>
#include <QStyle>
#include <QUrl>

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

class NotesOpenDialogColumnsJourney : public ::testing::TestWithParam<LocaleJourneyCase> {};

// Writes `bytes` as `path`, then makes it `size` long (the rest a hole) and dated `when`.
bool writeFile(const QString& path, const QByteArray& bytes, qint64 size, const QDateTime& when)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.resize(size) && file.flush()
           && file.setFileTime(when, QFileDevice::FileModificationTime);
}

// The kind Qt's MIME database gives `path` in `locale`'s language, as the dialog says it.
QString kindIn(const QString& path, const QLocale& locale)
{
    const QLocale before;
    QLocale::setDefault(locale);
    const QString kind = QMimeDatabase().mimeTypeForFile(path).comment();
    QLocale::setDefault(before);
    return kind;
}

// Every cell shown under `list` that is not a name in `names`, whose text is wider than its cell leaves room for
// (the item view's margins on either side), with the widths.
QStringList cutCells(const Accessible& list, const QStringList& names)
{
    const QFontMetrics metrics(QApplication::font("QTreeView"));
    const int margins = 2 * (QApplication::style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
    QStringList cut;
    const QList<Accessible> cells = list.findAll([](const Accessible& a) {
        return (a.role() == u"table cell" || a.role() == u"tree item") && a.has(AccessibleState::showing);
    });
    for (const Accessible& cell : cells) {
        const QString text = cell.name();
        if (text.isEmpty() || names.contains(text))
            continue;
        const int needed = metrics.horizontalAdvance(text) + margins;
        if (cell.extents().width() < needed)
            cut << QStringLiteral("\"%1\": %2 < %3").arg(text).arg(cell.extents().width()).arg(needed);
    }
    return cut;
}

// A user opens File > Open… on a folder with a film of 58 MB, a presentation (a kind of long name) and a dated
// text, then turns the suite to the other language with the dialog open: every size, kind and date the list shows
// fits its column in both, and the dialog stays within the screen.
TEST_P(NotesOpenDialogColumnsJourney, theOpenDialogShowsSizesKindsAndDatesWhole)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    const LocaleJourneyCase& c = GetParam();
    const auto in = [&](const char* key) { return L::string(QString::fromLatin1(key), c.suiteLanguage()); };

    qv::test::Journey journey;
    ASSERT_TRUE(journey.problem().isEmpty()) << journey.problem().toStdString();
    c.apply(journey);
    ASSERT_TRUE(LocaleJourneyCase::announcesChanges(journey, QVCTL_PATH));
    ASSERT_TRUE(c.storeSuiteLanguage(journey, QVCTL_PATH));
    const QDateTime when(QDate(2024, 12, 28), QTime(23, 59));
    constexpr qint64 kFilmBytes = 58'000'000;
    const QString home = journey.home();
    const QString text = home + QStringLiteral("/datas.txt");
    const QString slides = home + QStringLiteral("/slides.pptx");
    ASSERT_TRUE(writeFile(text, QByteArray("texto\n"), 6, when));
    ASSERT_TRUE(writeFile(home + QStringLiteral("/filme.mkv"), QByteArray("\x1a\x45\xdf\xa3"), kFilmBytes, when));
    ASSERT_TRUE(writeFile(slides, QByteArray("PK\x03\x04"), 4, when));
    ASSERT_TRUE(journey.start(QV_NOTES_PATH, {text})) << journey.problem().toStdString();
    const Accessible window = journey.waitForWindow(QStringLiteral("datas.txt"));
    ASSERT_FALSE(window.isNull()) << journey.describe();

    ASSERT_TRUE(journey.chooseMenuItem(window, {in("notes.menu.file"), in("notes.menu.open")})) << journey.describe();
    const auto dialogIn = [&](const QString& language) {
        const QString name = L::string(QStringLiteral("notes.menu.open"), language);
        return journey.application().find([&](const Accessible& a) {
            return a.name() == name && a.has(AccessibleState::showing)
                   && (a.role() == u"dialog" || a.role() == u"frame");
        });
    };
    // Names may be cut; what else a row says may not. The columns are fitted once the folder has been read.
    const QStringList names = QDir(home).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    Accessible dialog;
    const LocaleJourneyCase changed{c.system, c.isPortuguese() ? "en" : "pt-BR"};
    for (const LocaleJourneyCase* now : {&c, &changed}) {
        SCOPED_TRACE(now->suiteLanguage().toStdString());
        if (now == &changed)
            ASSERT_TRUE(changed.storeSuiteLanguage(journey, QVCTL_PATH));
        const QLocale locale = now->suiteLocale();
        ASSERT_TRUE(journey.waitFor([&] { return !(dialog = dialogIn(now->suiteLanguage())).isNull(); }))
            << journey.describe();
        const QString kind = kindIn(slides, locale);
        const QStringList want{qv::fileSizeText(kFilmBytes, locale), kind, locale.toString(when, QLocale::ShortFormat)};
        ASSERT_GT(kind.size(), 20) << kind.toStdString();
        QStringList texts;
        ASSERT_TRUE(journey.waitFor([&] {
            texts = qv::test::shownTexts(dialog);
            for (const QString& t : want)
                if (!texts.contains(t))
                    return false;
            return true;
        })) << "want \""
            << want.join(QStringLiteral("\", \"")).toStdString() << "\" among\n"
            << texts.join(u'\n').toStdString();
        QStringList cut;
        EXPECT_TRUE(journey.waitFor([&] { return (cut = cutCells(dialog, names)).isEmpty(); }))
            << cut.join(u'\n').toStdString();
    }
    const QRect screen = QApplication::primaryScreen()->geometry();
    EXPECT_TRUE(screen.contains(dialog.extents()))
        << "the dialog at " << dialog.extents().x() << "," << dialog.extents().y() << " " << dialog.extents().width()
        << "x" << dialog.extents().height();
    EXPECT_TRUE(journey.isRunning());
}

// A place the dialog lists beside its files: an item of the list that sits in the splitter itself, beside the frame
// that holds the files.
bool isPlace(const Accessible& a)
{
    if (a.role() != u"list item" || !a.has(AccessibleState::showing))
        return false;
    const Accessible list = a.parent();
    return list.role() == u"list" && list.has(AccessibleState::showing) && list.parent().role() == u"splitter";
}

// Every place the dialog lists beside its files whose icon and name are wider than its row, with the widths.
QStringList cutPlaces(const Accessible& dialog)
{
    const QFontMetrics metrics(QApplication::font("QListView"));
    const int icon = QApplication::style()->pixelMetric(QStyle::PM_SmallIconSize);
    const int margins = 2 * (QApplication::style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
    QStringList cut;
    const QList<Accessible> places = dialog.findAll([](const Accessible& a) { return isPlace(a); });
    for (const Accessible& place : places) {
        const int room = place.extents().width();
        const int needed = icon + metrics.horizontalAdvance(place.name()) + margins;
        if (room < needed)
            cut << QStringLiteral("\"%1\": %2 < %3").arg(place.name()).arg(room).arg(needed);
    }
    return cut;
}

// A user whose last file dialog left its places as narrow as "Computer" needs opens File > Open…: the places listed
// beside the files ("Computador" and the home folder) show their names whole in the suite's language.
TEST_P(NotesOpenDialogColumnsJourney, theOpenDialogShowsItsPlacesWhole)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    const LocaleJourneyCase& c = GetParam();
    const auto in = [&](const char* key) { return L::string(QString::fromLatin1(key), c.suiteLanguage()); };

    qv::test::Journey journey;
    ASSERT_TRUE(journey.problem().isEmpty()) << journey.problem().toStdString();
    c.apply(journey);
    ASSERT_TRUE(c.storeSuiteLanguage(journey, QVCTL_PATH));
    // Qt keeps the places' width between dialogs: one left as narrow as "Computer" needs.
    const QString configHome = journey.environment().value(QStringLiteral("XDG_CONFIG_HOME"));
    ASSERT_FALSE(configHome.isEmpty());
    {
        QFile qtSettings(configHome + QStringLiteral("/QtProject.conf"));
        ASSERT_TRUE(qtSettings.open(QIODevice::WriteOnly));
        const QByteArray places = "shortcuts=file:, " + QUrl::fromLocalFile(journey.home()).toEncoded() + '\n';
        ASSERT_GT(qtSettings.write("[FileDialog]\nsidebarWidth=80\n" + places), 0);
    }
    const QString text = journey.home() + QStringLiteral("/lugares.txt");
    ASSERT_TRUE(writeFile(text, QByteArray("texto\n"), 6, QDateTime::currentDateTime()));
    ASSERT_TRUE(journey.start(QV_NOTES_PATH, {text})) << journey.problem().toStdString();
    const Accessible window = journey.waitForWindow(QStringLiteral("lugares.txt"));
    ASSERT_FALSE(window.isNull()) << journey.describe();

    ASSERT_TRUE(journey.chooseMenuItem(window, {in("notes.menu.file"), in("notes.menu.open")})) << journey.describe();
    const Accessible dialog = journey.waitFor(journey.application(), [&](const Accessible& a) {
        return a.name() == in("notes.menu.open") && a.has(AccessibleState::showing)
               && (a.role() == u"dialog" || a.role() == u"frame");
    });
    ASSERT_FALSE(dialog.isNull()) << journey.describe();
    ASSERT_TRUE(journey.waitFor([&] {
        return dialog.findAll([](const Accessible& a) { return isPlace(a); }).size() >= 2;
    })) << journey.describe();
    QStringList cut;
    EXPECT_TRUE(journey.waitFor([&] { return (cut = cutPlaces(dialog)).isEmpty(); }))
        << cut.join(u'\n').toStdString() << '\n'
        << dialog.describe().toStdString();
    EXPECT_TRUE(journey.isRunning());
}

INSTANTIATE_TEST_SUITE_P(Languages, NotesOpenDialogColumnsJourney, qv::test::localeJourneyCases(),
                         qv::test::localeJourneyCaseName);

}  // namespace
}  // namespace qv::notes
