#pragma once

// A fake agent and extension joined by the phones contract, over a socket pair or a listener's path.

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include <sys/socket.h>
#include <unistd.h>

#include <QDir>

#include "PhonesXPC/ErrorRecord.h"
#include "PhonesXPC/HandsetProviderProtocol.h"
#include "PhonesXPC/PhoneErrorCode.h"
#include "PhonesXPC/PhonesAgentProtocol.h"
#include "PhonesXPC/PhonesAgentProxy.h"
#include "PhonesXPC/PhonesXPCInterface.h"

namespace qv::phonesxpc::test {

/// Waits, bounded, for a count another thread reports.
class ContractSignal {
public:
    void add(int n = 1)
    {
        const std::lock_guard lock(m_mutex);
        m_count += n;
        m_changed.notify_all();
    }
    bool waitFor(int count, std::chrono::seconds bound = std::chrono::seconds(20))
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, bound, [&] { return m_count >= count; });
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

inline int contractOpenDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

inline const QString kContractDomain = QStringLiteral("SERIAL1");

inline PhoneItemDTO contractRecord(const QString& id, const QString& parent, const QString& name,
                                   std::optional<qint64> size = std::nullopt, bool folder = false)
{
    return PhoneItemDTO(id, parent, name, folder, size, std::nullopt, std::nullopt, folder ? 1 | 64 : 2 | 8);
}

inline QByteArray contractReadAll(int fd)
{
    QByteArray bytes;
    char buffer[4096];
    off_t at = 0;
    for (;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof(buffer), at);
        if (n <= 0)
            return bytes;
        bytes.append(buffer, n);
        at += n;
    }
}

/// Answers from a fixed little phone. "hold" items and "slow" thumbnails keep their replies for the test.
class ContractFakeAgent final : public PhonesAgentProtocol {
public:
    std::mutex mutex;
    std::vector<RecordReply> heldRecords;
    std::vector<DataReply> heldThumbnails;
    QStringList cancelled;
    std::vector<PhoneItemDTO> listAllAnswer;
    ContractSignal held;
    ContractSignal cancels;
    /// Descriptors the agent was handed and still holds.
    std::vector<Fd> keptDescriptors;
    bool keepDescriptors = false;

    static qv::SuiteError phoneError(PhoneErrorCode code)
    {
        return {phoneErrorCodeDomain(), rawCode(code), qv::rawString(code)};
    }

    void item(const QString& domain, const QString& item, RecordReply reply) override
    {
        if (domain != kContractDomain)
            return reply({std::nullopt, phoneError(PhoneErrorCode::disconnected)});
        if (item == u"hold") {
            {
                const std::lock_guard lock(mutex);
                heldRecords.push_back(std::move(reply));
            }
            held.add();
            return;
        }
        reply({contractRecord(item, QStringLiteral("o1"), QStringLiteral("name of ") + item, 1), std::nullopt});
    }
    void list(const QString& domain, const QString& folder, RecordsReply reply) override
    {
        if (domain != kContractDomain)
            return reply({std::nullopt, phoneError(PhoneErrorCode::disconnected)});
        if (folder == PhonesXPCInterface::rootContainerIdentifierText())
            return reply({std::vector{contractRecord(QStringLiteral("o1"), folder, QStringLiteral("Interno"),
                                                     std::nullopt, true)},
                          std::nullopt});
        if (folder == u"empty")
            return reply({std::vector<PhoneItemDTO>{}, std::nullopt});
        reply({std::vector{contractRecord(QStringLiteral("o2"), folder, QStringLiteral("a")),
                           contractRecord(QStringLiteral("o3"), folder, QStringLiteral("b"), 0)},
               std::nullopt});
    }
    void listAll(const QString&, RecordsReply reply) override
    {
        std::vector<PhoneItemDTO> answer;
        {
            const std::lock_guard lock(mutex);
            answer = listAllAnswer;
        }
        reply({std::move(answer), std::nullopt});
    }
    void syncAnchor(const QString& domain, AnchorReply reply) override
    {
        reply(QStringLiteral("ABCDEF12-") + (domain == kContractDomain ? QStringLiteral("4") : QStringLiteral("0")));
    }
    void download(const QString&, const QString& item, Fd into, ErrorReply reply) override
    {
        const QByteArray bytes = "bytes of " + item.toUtf8();
        const bool written = ::write(into->get(), bytes.constData(), size_t(bytes.size())) == bytes.size();
        keep(std::move(into));
        reply(written ? std::nullopt : std::optional(phoneError(PhoneErrorCode::unknown)));
    }
    void upload(const QString&, Fd from, const QString& parent, const QString& name, RecordReply reply) override
    {
        const QByteArray bytes = contractReadAll(from->get());
        keep(std::move(from));
        reply({contractRecord(QStringLiteral("o90"), parent, name + u':' + QString::fromUtf8(bytes), bytes.size()),
               std::nullopt});
    }
    void replaceContents(const QString&, const QString& item, Fd from, RecordReply reply) override
    {
        const QByteArray bytes = contractReadAll(from->get());
        keep(std::move(from));
        reply({contractRecord(item, QStringLiteral("o1"), QString::fromUtf8(bytes), bytes.size()), std::nullopt});
    }
    void remove(const QString&, const QString& item, ErrorReply reply) override
    {
        if (item == u"dropped")
            return;  // lets go of the reply unanswered
        reply(item == u"missing" ? std::optional(phoneError(PhoneErrorCode::notFound)) : std::nullopt);
    }
    void rename(const QString&, const QString& item, const QString& to, RecordReply reply) override
    {
        reply({contractRecord(item, QStringLiteral("o1"), to), std::nullopt});
    }
    void move(const QString&, const QString& item, const QString& parent, RecordReply reply) override
    {
        reply({contractRecord(item, parent, QStringLiteral("moved")), std::nullopt});
    }
    void createFolder(const QString&, const QString& name, const QString& parent, RecordReply reply) override
    {
        reply({contractRecord(QStringLiteral("o91"), parent, name, std::nullopt, true), std::nullopt});
        reply({contractRecord(QStringLiteral("o92"), parent, name, std::nullopt, true), std::nullopt});
    }
    void thumbnail(const QString&, const QString& item, qint64 maxPixelSize, const QString& request,
                   DataReply reply) override
    {
        if (request == u"slow") {
            {
                const std::lock_guard lock(mutex);
                heldThumbnails.push_back(std::move(reply));
            }
            held.add();
            return;
        }
        if (item == u"none")
            return reply({std::nullopt, std::nullopt});
        reply({QByteArray("PNG ") + QByteArray::number(maxPixelSize), std::nullopt});
    }
    void cancelThumbnails(const QString& request) override
    {
        std::vector<DataReply> replies;
        {
            const std::lock_guard lock(mutex);
            cancelled.append(request);
            if (request == u"slow")
                replies.swap(heldThumbnails);
        }
        for (auto& reply : replies)
            reply({std::nullopt, userCancelledError()});
        cancels.add();
    }

private:
    void keep(Fd fd)
    {
        const std::lock_guard lock(mutex);
        if (keepDescriptors)
            keptDescriptors.push_back(std::move(fd));
    }
};

class ContractFakeExtension final : public HandsetProviderProtocol {
public:
    std::mutex mutex;
    QStringList changed;
    ContractSignal notices;
    void catalogChanged(const QString& domain) override
    {
        {
            const std::lock_guard lock(mutex);
            changed.append(domain);
        }
        notices.add();
    }
};

/// The agent's end and the extension's end of one link, each serving its side of the contract.
struct ContractLink {
    std::shared_ptr<ContractFakeAgent> agent = std::make_shared<ContractFakeAgent>();
    std::shared_ptr<ContractFakeExtension> extension = std::make_shared<ContractFakeExtension>();
    std::unique_ptr<qv::platform::XpcListener> listener;
    std::mutex mutex;
    std::optional<qv::platform::XpcConnection> agentSide;
    std::optional<qv::platform::XpcConnection> extensionSide;
    ContractSignal accepted;
    ContractSignal agentEnded;
    ContractSignal extensionEnded;
    /// Why joining failed.
    QString problem;

    /// Over a socket pair.
    bool joinPair()
    {
        int fds[2] = {-1, -1};
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
            return false;
        auto a = qv::platform::XpcConnection::adopt(fds[0], PhonesXPCInterface::agentLimits());
        auto e = qv::platform::XpcConnection::adopt(fds[1], PhonesXPCInterface::limits());
        if (!a || !e)
            return false;
        serveAgent(std::move(*a));
        return serveExtension(std::move(*e));
    }

    /// Over a listener's path with the link's own parameters; the extension's end connects.
    bool joinPath(const QString& path)
    {
        auto listening = PhonesXPCInterface::listen(path, PhonesXPCInterface::agentLimits());
        if (!listening) {
            problem = listening.error();
            return false;
        }
        listener = std::move(*listening);
        listener->setConnectionHandler(
            [this](qv::platform::XpcConnection&& connection) { serveAgent(std::move(connection)); });
        listener->resume();
        auto e = PhonesXPCInterface::connect(path);
        if (!e) {
            problem = e.error();
            return false;
        }
        return serveExtension(std::move(*e)) && accepted.waitFor(1);
    }

    PhonesAgentProxy proxy() { return PhonesAgentProxy(*extensionSide); }

    ~ContractLink()
    {
        listener.reset();
        if (extensionSide)
            extensionSide->invalidate();
        const std::lock_guard lock(mutex);
        if (agentSide)
            agentSide->invalidate();
    }

private:
    void serveAgent(qv::platform::XpcConnection&& connection)
    {
        connection.setExportedObject(exportPhonesAgent(agent));
        connection.setInvalidationHandler([this] { agentEnded.add(); });
        connection.resume();
        {
            const std::lock_guard lock(mutex);
            agentSide.emplace(std::move(connection));
        }
        accepted.add();
    }
    bool serveExtension(qv::platform::XpcConnection&& connection)
    {
        connection.setExportedObject(exportHandsetProvider(extension));
        connection.setInvalidationHandler([this] { extensionEnded.add(); });
        connection.resume();
        extensionSide.emplace(std::move(connection));
        return true;
    }
};

}  // namespace qv::phonesxpc::test
