// The explorer's window walked with the keyboard alone, in either language: Tab goes round the window and comes back,
// every stop is named in the explorer's language, and every button shows that it has the keyboard.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "Common/Journey.h"
#include "Common/JourneyFocus.h"
#include "Common/LocaleJourneyCase.h"
#include "Common/SessionDisplay.h"
#include "ExplorerJourneySupport.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QvTestPaths.h"

namespace qv::explorerapp {
namespace {

using qv::test::Accessible;
using qv::test::AccessibleState;

using test::bothLanguages;
using test::FocusedObjects;
using test::LanguageCase;

class ExplorerKeyboardWalkJourney : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(ExplorerKeyboardWalkJourney, tabGoesRoundEveryStopNamedAndTheButtonsMarked)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    const LanguageCase& c = GetParam();
    const QString language = QString::fromLatin1(c.language);
    qv::test::Journey journey;
    const QString folder = journey.home() + QStringLiteral("/Relatórios");
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile file(folder + QStringLiteral("/notas de março"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    c.apply(journey);
    FocusedObjects focused(journey);
    ASSERT_TRUE(journey.start(QV_EXPLORER_PATH, {folder})) << journey.problem().toStdString();
    const Accessible window = journey.waitForWindow(QStringLiteral("Relatórios"));
    ASSERT_FALSE(window.isNull()) << journey.describe();
    ASSERT_FALSE(journey.waitFor(window, QStringLiteral("tree item"), QStringLiteral("notas de março")).isNull())
        << journey.describe();
    // The pointer off the window, so that no hover look stands for the keyboard's.
    const QRect frame = window.extents();
    journey.display().moveTo(QPoint(std::min(frame.right() + 30, 1430), std::min(frame.bottom() + 30, 890)));

    const FocusedObjects::Round round = focused.walkRound(
        80, [](const Accessible& a) { return a.role() == u"push button" || a.role() == u"check box"; });
    QStringList described;
    QStringList names;
    for (const Accessible& stop : round.stops) {
        described.append(stop.role() + u' ' + stop.name());
        names.append(stop.name());
    }
    ASSERT_TRUE(round.problem.isEmpty()) << round.problem.toStdString() << "\n"
                                         << described.join(u'\n').toStdString() << "\n"
                                         << journey.describe();
    ASSERT_GT(round.stops.size(), 1);
    for (const Accessible& stop : round.stops)
        EXPECT_FALSE(stop.name().trimmed().isEmpty()) << stop.role().toStdString() << " has no name among\n"
                                                      << described.join(u'\n').toStdString();
    const QString other = language == u"en" ? QStringLiteral("pt-BR") : QStringLiteral("en");
    EXPECT_EQ(qv::test::leftInLanguage(names, other, language), QStringList()) << described.join(u'\n').toStdString();
    EXPECT_EQ(round.unmarked, QStringList()) << "these showed nothing while they had the keyboard, among\n"
                                             << described.join(u'\n').toStdString();
    EXPECT_TRUE(journey.isRunning());
}

INSTANTIATE_TEST_SUITE_P(Languages, ExplorerKeyboardWalkJourney, bothLanguages(),
                         [](const ::testing::TestParamInfo<LanguageCase>& info) {
                             return std::string(info.param.language[0] == 'e' ? "english" : "portuguese");
                         });

}  // namespace
}  // namespace qv::explorerapp
