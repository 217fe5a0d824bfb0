#pragma once

// The phones module's end-to-end suites: the module as the agent builds it over the suite's settings store, the
// production registrar with the real phone file-domain program in a mount namespace of the test alone (as root), and a
// private session bus where dbusmock's notification server records the notices.

#include <memory>

#include "Common/DbusMock.h"
#include "Common/PhoneDomainMounts.h"
#include "Common/PrivateBus.h"
#include "PhonesUI/PhonesModule.h"
#include "QuorvelleCore/Bus/SessionKeychain.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Settings/RerurSettings.h"
#include "QuorvelleCore/Settings/SettingsStore.h"
#include "QuorvelleCore/System/ConnectedPhones.h"

namespace qv::test {

class PhonesModuleMountTest : public PhoneDomainMountTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PhoneDomainMountTest::SetUp());
        QString problem;
        ASSERT_TRUE(startPrivateSessionBus(&problem)) << problem.toStdString();
        server = DbusMock::startTemplate(QStringLiteral("notification_daemon"), &problem);
        ASSERT_TRUE(server) << problem.toStdString();
        L::setPreferredLanguage(QStringLiteral("en"));
        // As the agent does at launch: the published list is announced signed.
        ASSERT_TRUE(SessionKeychain::rotate());
        settings = RerurSettings::settingsStore();
        ASSERT_TRUE(settings);
    }

    void TearDown() override
    {
        module.reset();
        PhoneDomainMountTest::TearDown();
        L::setPreferredLanguage(std::nullopt);
    }

    ConnectedPhones connected() const { return settings->load(ConnectedPhones::key, ConnectedPhones{}); }

    std::unique_ptr<DbusMock> server;
    std::unique_ptr<SettingsStore> settings;
    std::shared_ptr<phones::PhonesModule> module;
};

}  // namespace qv::test
