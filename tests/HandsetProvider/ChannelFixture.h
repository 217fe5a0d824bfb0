#pragma once

// A channel listening in a temporary folder, its waits released by hand, and test agents that connect to it.

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>

#include <QTemporaryDir>
#include <QThreadPool>

#include "HandsetProvider/AgentChannel.h"
#include "PhonesCore/Sleeper.h"
#include "PhonesXPC/HandsetProviderProtocol.h"
#include "PhonesXPC/PhonesAgentProtocol.h"
#include "PhonesXPC/PhonesXPCInterface.h"
#include "QuorvelleCore/Bus/LocalNotificationCenter.h"

namespace qv::handsetprovider::test {

using namespace std::chrono_literals;
using phonesxpc::PhoneItemDTO;

/// Counts what other threads report; waits bounded.
class Counter {
public:
    void add()
    {
        const std::lock_guard lock(m_mutex);
        ++m_count;
        m_changed.notify_all();
    }
    bool waitFor(int count)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, 20s, [&] { return m_count >= count; });
    }
    int count()
    {
        const std::lock_guard lock(m_mutex);
        return m_count;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_count = 0;
};

/// An agent whose answers the test sets: an anchor, the listings, and whether anchor replies are held back.
class TestAgent final : public phonesxpc::PhonesAgentProtocol {
public:
    std::mutex mutex;
    QString anchor = QStringLiteral("run-1");
    bool holdAnchors = false;
    std::vector<AnchorReply> heldAnchors;
    std::vector<PhoneItemDTO> all;
    std::optional<qv::SuiteError> listError;
    Counter listAllCalls;

    void item(const QString&, const QString&, RecordReply reply) override { reply({}); }
    void list(const QString&, const QString& folder, RecordsReply reply) override
    {
        const std::lock_guard lock(mutex);
        if (listError)
            return reply({std::nullopt, listError});
        std::vector<PhoneItemDTO> children;
        for (const PhoneItemDTO& record : all) {
            if (record.parentID() == folder)
                children.push_back(record);
        }
        reply({children, std::nullopt});
    }
    void listAll(const QString&, RecordsReply reply) override
    {
        listAllCalls.add();
        const std::lock_guard lock(mutex);
        reply({all, std::nullopt});
    }
    void syncAnchor(const QString&, AnchorReply reply) override
    {
        const std::lock_guard lock(mutex);
        if (holdAnchors)
            heldAnchors.push_back(std::move(reply));
        else
            reply(anchor);
    }
    void download(const QString&, const QString&, Fd, ErrorReply reply) override { reply(std::nullopt); }
    void upload(const QString&, Fd, const QString&, const QString&, RecordReply reply) override { reply({}); }
    void replaceContents(const QString&, const QString&, Fd, RecordReply reply) override { reply({}); }
    void remove(const QString&, const QString&, ErrorReply reply) override { reply(std::nullopt); }
    void rename(const QString&, const QString&, const QString&, RecordReply reply) override { reply({}); }
    void move(const QString&, const QString&, const QString&, RecordReply reply) override { reply({}); }
    void createFolder(const QString&, const QString&, const QString&, RecordReply reply) override { reply({}); }
    void thumbnail(const QString&, const QString&, qint64, const QString&, DataReply reply) override { reply({}); }
    void cancelThumbnails(const QString&) override {}
};

/// One connection of an agent to the channel's socket.
struct AgentLink {
    std::shared_ptr<phonesxpc::PhonesAgentProtocol> agent;
    std::optional<qv::platform::XpcConnection> connection;

    AgentLink(const QString& path, std::shared_ptr<phonesxpc::PhonesAgentProtocol> served) : agent(std::move(served))
    {
        auto connected = phonesxpc::PhonesXPCInterface::connect(path);
        EXPECT_TRUE(connected.has_value()) << (connected ? QString() : connected.error()).toStdString();
        if (!connected)
            return;
        connection.emplace(std::move(*connected));
        connection->setExportedObject(phonesxpc::exportPhonesAgent(agent));
        connection->resume();
    }
    bool notice(const QString& domain) { return connection && phonesxpc::sendCatalogChanged(*connection, domain); }
};

class ChannelFixture : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::shared_ptr<phonescore::ManualSleeper> sleeper = std::make_shared<phonescore::ManualSleeper>();
    std::shared_ptr<qv::LocalNotificationCenter> notices = std::make_shared<qv::LocalNotificationCenter>();
    std::mutex languagesMutex;
    QStringList languages{QStringLiteral("en-US")};
    std::shared_ptr<AgentChannel> channel;

    QString socketPath() const { return dir.filePath(QStringLiteral("ext/agent.sock")); }

    std::shared_ptr<AgentChannel> makeChannel(bool announce = false, QString path = {})
    {
        AgentChannel::Options options;
        options.socketPath = path.isEmpty() ? socketPath() : path;
        options.timeout = 60s;
        options.announce = announce;
        options.acceptPeer = phonesxpc::PhonesXPCInterface::sameUidPeer();
        options.sleeper = sleeper;
        options.notices = notices;
        options.languages = [this] {
            const std::lock_guard lock(languagesMutex);
            return languages;
        };
        auto made = AgentChannel::create(std::move(options));
        EXPECT_TRUE(made.has_value());
        return made ? *made : nullptr;
    }

    void SetUp() override { channel = makeChannel(); }
    void TearDown() override
    {
        channel.reset();
        QThreadPool::globalInstance()->waitForDone();
    }
};

}  // namespace qv::handsetprovider::test
