// The phones module as the agent builds it, with the production device watcher inside a umockdev testbed (the suite
// runs under umockdev-run): the testbed's phone has a device node but no USB device behind it, so it cannot be
// opened. As root in a mount namespace of its own, with the production registrar, the real phone file-domain program
// and dbusmock's notification server on a private session bus.
#include <gtest/gtest.h>

#include <mutex>

#include <QDir>
#include <QFileInfo>

#include "Common/LogCapture.h"
#include "Common/UmockdevTestbed.h"
#include "Common/WaitUntil.h"
#include "PhonesModuleMountFixture.h"
#include "PhonesUI/PhonesModuleFactory.h"
#include "PhonesUI/PhonesPaneModel.h"

namespace qv::phones::moduleudevtest {

using namespace std::chrono_literals;

const qv::test::UmockdevTestbed::Usb kUnreadablePixel{
    "1-2", "18d1", "4ee1", "R58M12AB", "Pixel 8", {{"ffff00", "MTP"}, {"ff4201", "ADB Interface"}}, false, true};
const QString kSerial = QStringLiteral("R58M12AB");

/// The production registrar with its calls written down, so that the test knows when the coordinator is done.
class RecordingRegistrar final : public DomainRegistering {
public:
    explicit RecordingRegistrar(std::shared_ptr<DomainRegistering> inner) : m_inner(std::move(inner)) {}

    QStringList existingDomainIDs() override { return m_inner->existingDomainIDs(); }
    Expected<QString, SuiteError> registerDomain(const phonescore::DeviceIdentity& identity) override
    {
        auto folder = m_inner->registerDomain(identity);
        note(QStringLiteral("register ") + identity.serial);
        return folder;
    }
    std::optional<PreservedUploads> remove(const QString& serial) override
    {
        auto preserved = m_inner->remove(serial);
        note(QStringLiteral("remove ") + serial);
        return preserved;
    }
    std::optional<bool> isUserEnabled(const QString& serial) override { return m_inner->isUserEnabled(serial); }

    QStringList calls() const
    {
        const std::lock_guard lock(m_mutex);
        return m_calls;
    }

private:
    void note(const QString& call)
    {
        const std::lock_guard lock(m_mutex);
        m_calls.append(call);
    }

    const std::shared_ptr<DomainRegistering> m_inner;
    mutable std::mutex m_mutex;
    QStringList m_calls;
};

class PhonesModuleUdevTest : public qv::test::PhonesModuleMountTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(umockdev_in_mock_environment()) << "the suite runs under umockdev-run";
        ASSERT_NO_FATAL_FAILURE(PhonesModuleMountTest::SetUp());
    }
};

// The user is told: a notice titled with the phone's name says why, the pane's access row shows it, and the domain
// registered meanwhile is taken away with its folder. Unplugged, the notice and the row go.
TEST_F(PhonesModuleUdevTest, APhoneThatCannotBeOpenedIsToldWhyAndLeavesNoFolder)
{
    // The device's refusal, the failed first listing and the domain's brief life are logged; the test reads some.
    qv::test::LogCapture capture;
    qv::test::UmockdevTestbed testbed;
    auto recording = std::make_shared<RecordingRegistrar>(registrar);
    PhonesModuleParts parts;  // the production watcher over udev
    parts.registrar = recording;
    parts.opener = std::make_shared<FileProviderServiceOpener>(registrar->locations().registryPath());
    parts.signalWorkingSet = ExtensionConnector::systemSignal(registrar.get());
    module = makePhonesModule(*settings, std::move(parts));
    PhonesPaneModel& pane = module->paneModel();
    ASSERT_TRUE(module->start());
    const QByteArray pixel = testbed.add(kUnreadablePixel);
    testbed.uevent(pixel, "add");

    ASSERT_TRUE(qv::test::waitUntil([&] { return !server->calls(QStringLiteral("Notify")).isEmpty(); }, 120s))
        << capture.messages().join(u'\n').toStdString();
    const QVariantList notice = server->calls(QStringLiteral("Notify")).at(0);
    EXPECT_EQ(notice.at(3).toString(), QStringLiteral("Pixel 8"));
    EXPECT_EQ(notice.at(4).toString(), L::string(QStringLiteral("phones.notice.unreadable")));
    EXPECT_EQ(pane.unreadablePhones(),
              (QList<PhonesPaneModel::UnreadablePhone>{
                  {kSerial, QStringLiteral("Pixel 8"), phonescore::PhoneAccessProblem::unreadable}}));

    const QStringList served{QStringLiteral("register ") + kSerial, QStringLiteral("remove ") + kSerial};
    ASSERT_TRUE(qv::test::waitUntil([&] { return recording->calls() == served; }, 120s))
        << recording->calls().join(u',').toStdString();
    EXPECT_TRUE(registrar->entries().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(*at().mountPath(kSerial)));
    EXPECT_TRUE(QDir(folders->runtime() + QStringLiteral("/quorvelle/phones"))
                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)
                    .isEmpty());
    EXPECT_TRUE(connected().phones.isEmpty());
    EXPECT_EQ(capture.messages(QStringLiteral("app.quorvelle.phones"))
                  .count(QStringLiteral("celular sem acesso: unreadable")),
              1);

    testbed.unplug(pixel);
    ASSERT_TRUE(qv::test::waitUntil([&] { return pane.unreadablePhones().isEmpty(); }, 120s));
    EXPECT_TRUE(
        qv::test::waitUntil([&] { return !server->calls(QStringLiteral("CloseNotification")).isEmpty(); }, 60s));
    EXPECT_EQ(recording->calls(), served) << "no second registration";
}

}  // namespace qv::phones::moduleudevtest
