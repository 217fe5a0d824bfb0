// The phones page of the running agent's settings window as a screen reader meets it: each state's picture beside a
// row (granted, unknown, not available) is named by what the state means, in the suite's language, never by the
// internal name of the symbol drawn. The built agent, the page opened from the sidebar through XTest and read through
// the accessibility bus.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "Common/AgentJourney.h"
#include "Common/LocaleJourneyCase.h"
#include "Common/SessionDisplay.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QvTestPaths.h"

namespace qv::phones::statenamesjourney {

using qv::test::Accessible;
using qv::test::AccessibleState;
using qv::test::LocaleJourneyCase;

class PhonesPageStateNamesJourney : public qv::test::AgentJourney,
                                    public ::testing::WithParamInterface<LocaleJourneyCase> {
protected:
    void SetUp() override
    {
        QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
        L::setPreferredLanguage(GetParam().suiteLanguage());
        prepareJourney({QStringLiteral("phones")}, GetParam().suiteLanguage());
        if (HasFatalFailure())
            return;
        GetParam().apply(*journey);
    }
};

TEST_P(PhonesPageStateNamesJourney, eachStatePictureIsNamedByWhatItMeans)
{
    const Accessible window = startAgent(QV_AGENT_PATH);
    ASSERT_FALSE(window.isNull());
    const QString row = L::text("module.phones.name");
    const Accessible button = journey->waitFor(sidebar(window), kCheckBox, row);
    ASSERT_FALSE(button.isNull()) << journey->describe();
    ASSERT_TRUE(journey->waitFor([&] { return button.has(AccessibleState::sensitive); })) << journey->describe();
    journey->display().click(button.center());

    // The page's rows each show a state: its picture, then its words.
    QList<Accessible> pictures;
    ASSERT_TRUE(journey->waitFor([&] {
        pictures.clear();
        detail(window).find([&](const Accessible& o) {
            if (o.role() == QStringLiteral("graphic") && o.has(AccessibleState::showing))
                pictures.append(o);
            return false;
        });
        return pictures.size() >= 3;
    })) << journey->describe();
    static const QRegularExpression internalWord(QStringLiteral(R"(^[a-z]+(\.[a-z]+)+$)"));
    for (const Accessible& picture : pictures) {
        const QString name = picture.name();
        EXPECT_FALSE(name.isEmpty()) << picture.describe().toStdString();
        EXPECT_FALSE(internalWord.match(name).hasMatch()) << name.toStdString();
        // The words beside it say the same.
        EXPECT_FALSE(picture.parent().find(QStringLiteral("label"), name).isNull())
            << picture.parent().describe().toStdString();
    }
    EXPECT_TRUE(journey->isRunning());
}

INSTANTIATE_TEST_SUITE_P(Languages, PhonesPageStateNamesJourney, qv::test::localeJourneyCases(),
                         qv::test::localeJourneyCaseName);

}  // namespace qv::phones::statenamesjourney
