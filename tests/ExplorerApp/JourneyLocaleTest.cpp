// Journeys of the explorer in a session whose system locale speaks one language and the suite another: every
// number, size, date, kind and count of its window, status bar and Properties speaks the suite's language.
#include <utime.h>

#include <QDateTime>
#include <QDir>
#include <QFile>

#include "Common/LocaleJourneyCase.h"
#include "ExplorerCore/ByteCountText.h"
#include "ExplorerCore/TextContent.h"
#include "ExplorerJourneySupport.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::explorerapp {
namespace {

using qv::test::Accessible;
using qv::test::LocaleJourneyCase;

/// A PDF of `bytes` bytes: a size whose digits and units differ between the languages.
[[nodiscard]] bool writeSizedPdf(const QString& path, qint64 bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("%PDF-1.4\n") == 9 && file.resize(bytes);
}

class ExplorerLocaleJourney : public ::testing::TestWithParam<LocaleJourneyCase> {};

// A value of a Properties row: the label right of its caption, both named as the caption.
Accessible rowValue(const Accessible& window, const QString& caption)
{
    const QList<Accessible> labels = window.findAll(
        [&](const Accessible& a) { return a.role() == u"label" && a.name() == caption && !a.extents().isEmpty(); });
    if (labels.size() != 2)
        return {};
    return labels[0].extents().left() > labels[1].extents().left() ? labels[0] : labels[1];
}

// A user whose system speaks one language chose the other for the suite. In a folder with one PDF of 1.5 MB the
// status bar counts one item, the Kind column and Properties name the kind, and the size and dates are written as
// the suite's language writes them.
TEST_P(ExplorerLocaleJourney, numbersDatesSizesKindsAndCountsSpeakTheSuitesLanguage)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    const LocaleJourneyCase& c = GetParam();
    const QLocale shown = c.suiteLocale();
    const QLocale other = c.systemLocale();
    const auto text = [&](const char* key) { return L::string(QString::fromLatin1(key), c.suiteLanguage()); };

    qv::test::Journey journey;
    c.apply(journey);
    ASSERT_TRUE(c.storeSuiteLanguage(journey, QVCTL_PATH));
    const QString folder = journey.home() + QStringLiteral("/Relatórios");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString name = QStringLiteral("balanço.pdf");
    const qint64 bytes = 1'500'000;
    ASSERT_TRUE(writeSizedPdf(folder + u'/' + name, bytes));
    // The 5th of March at noon: a month whose name differs between the languages.
    const QDateTime modified(QDate(2024, 3, 5), QTime(12, 0));
    const struct utimbuf times {
        time_t(modified.toSecsSinceEpoch()), time_t(modified.toSecsSinceEpoch())
    };
    ASSERT_EQ(::utime(FileNameCodec::encode(QString(folder + u'/' + name)).constData(), &times), 0);

    ASSERT_TRUE(journey.start(QV_EXPLORER_PATH, {folder})) << journey.problem().toStdString();
    const Accessible window = journey.waitForWindow(QStringLiteral("Relatórios"));
    ASSERT_FALSE(window.isNull()) << journey.describe();
    const Accessible status =
        journey.waitFor(window, [&](const Accessible& a) { return a.name() == text("explorer.statusBar.text"); });
    ASSERT_FALSE(status.isNull()) << journey.describe();

    // One item, counted in the suite's words and the singular form.
    const QString oneItem = L::count(QStringLiteral("explorer.status.items"), 1, shown);
    EXPECT_TRUE(journey.waitFor([&] { return status.description().startsWith(oneItem + u' '); }))
        << "status reads \"" << status.description().toStdString() << "\", expected it to begin with \""
        << oneItem.toStdString() << "\"";
    const QString freeWord = text("explorer.status.free").remove(QStringLiteral("%1")).trimmed();
    EXPECT_TRUE(status.description().contains(freeWord)) << status.description().toStdString();

    // The Kind column names the type in the suite's language, and the size is written as it writes it.
    const QString kind = c.isPortuguese() ? QStringLiteral("Documento PDF") : QStringLiteral("PDF document");
    const QString otherKind = c.isPortuguese() ? QStringLiteral("PDF document") : QStringLiteral("Documento PDF");
    const QString size = explorer::ByteCountText::text(bytes, shown);
    ASSERT_NE(size, explorer::ByteCountText::text(bytes, other));
    const Accessible listing =
        journey.waitFor(window, [&](const Accessible& a) { return a.name() == text("explorer.list.accessibleName"); });
    ASSERT_FALSE(listing.isNull()) << journey.describe();
    EXPECT_FALSE(journey.waitFor(listing, [&](const Accessible& a) { return a.name() == kind; }).isNull())
        << journey.describe();
    EXPECT_TRUE(listing.find([&](const Accessible& a) { return a.name() == otherKind; }).isNull());
    EXPECT_FALSE(listing.find([&](const Accessible& a) { return a.name() == size; }).isNull()) << journey.describe();

    // The file chosen: one selected, of its size.
    const Accessible row = journey.waitFor(listing, QStringLiteral("tree item"), name);
    ASSERT_FALSE(row.isNull()) << journey.describe();
    journey.display().click(row.center());
    ASSERT_TRUE(journey.waitFor([&] { return row.has(qv::test::AccessibleState::selected); })) << journey.describe();
    const QString selected = L::count(QStringLiteral("explorer.status.selected"), 1, shown).arg(size);
    EXPECT_TRUE(journey.waitFor([&] { return status.description().contains(selected); }))
        << "status reads \"" << status.description().toStdString() << "\", expected \"" << selected.toStdString()
        << "\"";

    // Properties: the kind, the size and the date with the month's name, all in the suite's language.
    ASSERT_TRUE(journey.display().keys(QStringLiteral("alt+Return")));
    const Accessible properties = journey.waitForWindow(text("explorer.properties.title").arg(name));
    ASSERT_FALSE(properties.isNull()) << journey.describe();
    Accessible sizeValue;
    ASSERT_TRUE(journey.waitFor([&] {
        sizeValue = rowValue(properties, text("explorer.properties.size"));
        return !sizeValue.isNull() && !sizeValue.description().isEmpty();
    })) << journey.describe();
    EXPECT_EQ(sizeValue.description(), size);
    const Accessible kindValue = rowValue(properties, text("explorer.properties.kind"));
    EXPECT_EQ(kindValue.description(), kind);
    const Accessible modifiedValue = rowValue(properties, text("explorer.properties.modified"));
    const QString date = modifiedValue.description();
    EXPECT_TRUE(date.contains(shown.monthName(3), Qt::CaseInsensitive)) << date.toStdString();
    EXPECT_FALSE(date.contains(other.monthName(3), Qt::CaseInsensitive)) << date.toStdString();
    EXPECT_TRUE(date.contains(shown.toString(modified.time(), QLocale::ShortFormat))) << date.toStdString();

    // Nothing else in either window writes a number, size, date or count the other language's way.
    for (const Accessible& shownWindow : {window, properties}) {
        const QStringList foreign = qv::test::foreignlyFormatted(c, qv::test::shownTexts(shownWindow));
        EXPECT_TRUE(foreign.isEmpty()) << foreign.join(QStringLiteral(" | ")).toStdString();
    }
}

// The same user, with the folder's window and a file's Properties open, turns the suite to the other language (the
// system's): both windows speak it at once, their titles, labels, kinds, sizes, dates and counts, with no text left
// in the language they were told to leave.
TEST_P(ExplorerLocaleJourney, openWindowsFollowALanguageChange)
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
    c.apply(journey);
    ASSERT_TRUE(LocaleJourneyCase::announcesChanges(journey, QVCTL_PATH));
    ASSERT_TRUE(c.storeSuiteLanguage(journey, QVCTL_PATH));
    const QString folder = journey.home() + QStringLiteral("/Contas");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString name = QStringLiteral("extrato.pdf");
    const qint64 bytes = 1'500'000;
    ASSERT_TRUE(writeSizedPdf(folder + u'/' + name, bytes));
    ASSERT_TRUE(journey.start(QV_EXPLORER_PATH, {folder})) << journey.problem().toStdString();
    const Accessible window = journey.waitForWindow(QStringLiteral("Contas"));
    ASSERT_FALSE(window.isNull()) << journey.describe();
    const Accessible listing = journey.waitFor(
        window, [&](const Accessible& a) { return a.name() == in("explorer.list.accessibleName", before); });
    ASSERT_FALSE(listing.isNull()) << journey.describe();
    const Accessible row = journey.waitFor(listing, QStringLiteral("tree item"), name);
    ASSERT_FALSE(row.isNull()) << journey.describe();
    journey.display().click(row.center());
    ASSERT_TRUE(journey.waitFor([&] { return row.has(qv::test::AccessibleState::selected); })) << journey.describe();
    ASSERT_TRUE(journey.display().keys(QStringLiteral("alt+Return")));
    const Accessible properties = journey.waitForWindow(in("explorer.properties.title", before).arg(name));
    ASSERT_FALSE(properties.isNull()) << journey.describe();
    ASSERT_TRUE(journey.waitFor([&] {
        const Accessible size = rowValue(properties, in("explorer.properties.size", before));
        return !size.isNull() && !size.description().isEmpty();
    })) << journey.describe();

    ASSERT_TRUE(changed.storeSuiteLanguage(journey, QVCTL_PATH));
    // The folder's window tells that it took the change.
    EXPECT_TRUE(journey.waitFor([&] {
        return !window.find([&](const Accessible& a) { return a.name() == in("explorer.list.accessibleName", after); })
                    .isNull();
    })) << journey.describe();
    const QString kind = c.isPortuguese() ? QStringLiteral("PDF document") : QStringLiteral("Documento PDF");
    EXPECT_FALSE(journey.waitFor(listing, [&](const Accessible& a) { return a.name() == kind; }).isNull())
        << journey.describe();
    for (const Accessible& shownWindow : {window, properties})
        EXPECT_TRUE(qv::test::speaksOnly(journey, shownWindow, changed, before));
    EXPECT_FALSE(window.name().isEmpty());
    EXPECT_EQ(properties.name(), in("explorer.properties.title", after).arg(name));
}

// The same user asks to copy the contents of a text file too large for that: the alert names the largest size that
// copies as the listing writes sizes, in the suite's language, never in binary units.
TEST_P(ExplorerLocaleJourney, theLargestTextThatCopiesIsSaidAsTheListingWritesSizes)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    const LocaleJourneyCase& c = GetParam();
    const auto text = [&](const char* key) { return L::string(QString::fromLatin1(key), c.suiteLanguage()); };
    qv::test::Journey journey;
    c.apply(journey);
    ASSERT_TRUE(c.storeSuiteLanguage(journey, QVCTL_PATH));
    const QString folder = journey.home() + QStringLiteral("/Registros");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString name = QStringLiteral("diário.txt");
    {
        QFile file(folder + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("linha\n") == 6
                    && file.resize(explorer::TextFileContent::maxBytes + 1));
    }
    ASSERT_TRUE(journey.start(QV_EXPLORER_PATH, {folder})) << journey.problem().toStdString();
    const Accessible window = journey.waitForWindow(QStringLiteral("Registros"));
    ASSERT_FALSE(window.isNull()) << journey.describe();
    const Accessible listing =
        journey.waitFor(window, [&](const Accessible& a) { return a.name() == text("explorer.list.accessibleName"); });
    ASSERT_FALSE(listing.isNull()) << journey.describe();
    const Accessible row = journey.waitFor(listing, QStringLiteral("tree item"), name);
    ASSERT_FALSE(row.isNull()) << journey.describe();
    journey.display().click(row.center());
    ASSERT_TRUE(journey.waitFor([&] { return row.has(qv::test::AccessibleState::selected); })) << journey.describe();

    journey::PopupMenuWatch menus(journey);
    journey.display().click(row.center(), 3);
    Accessible item;
    ASSERT_TRUE(journey.waitFor([&] {
        item = menus.shown().find(QStringLiteral("menu item"), text("explorer.menu.copyContents"));
        return !item.isNull();
    })) << journey.describe();
    journey.display().click(item.center());

    const QString largest = explorer::ByteCountText::text(explorer::TextFileContent::maxBytes, c.suiteLocale());
    const QString message = text("explorer.copyContents.tooLarge").arg(name, largest);
    Accessible alert;
    EXPECT_TRUE(journey.waitFor([&] {
        alert = journey.application().find([&](const Accessible& a) { return a.name() == message; });
        return !alert.isNull() && alert.has(qv::test::AccessibleState::showing);
    })) << "expected \""
        << message.toStdString() << "\"\n"
        << journey.describe();
    EXPECT_TRUE(journey.application()
                    .find([](const Accessible& a) { return a.name().contains(QStringLiteral("iB")); })
                    .isNull());
    ASSERT_TRUE(journey.display().keys(QStringLiteral("Return")));
    EXPECT_TRUE(journey.waitFor([&] { return !alert.has(qv::test::AccessibleState::showing); })) << journey.describe();
    EXPECT_EQ(journey.quit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Languages, ExplorerLocaleJourney, qv::test::localeJourneyCases(),
                         qv::test::localeJourneyCaseName);

}  // namespace
}  // namespace qv::explorerapp
