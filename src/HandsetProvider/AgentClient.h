#pragma once

#include <functional>
#include <memory>

#include "PhonesXPC/PhonesAgentProxy.h"

namespace qv::handsetprovider {

/// The agent as one request sees it: the typed calls, and the error handler to give each of them, which answers the
/// request's failure with the no-agent error when the link breaks before the reply. Keeps the link's connection
/// alive while the request holds it.
class AgentProxy final {
public:
    AgentProxy(std::shared_ptr<qv::platform::XpcConnection> connection,
               std::function<void(const qv::SuiteError&)> failure, std::function<qv::SuiteError()> noAgent);

    phonesxpc::PhonesAgentProxy& calls() { return m_calls; }
    phonesxpc::PhonesAgentProxy::ErrorHandler onError() const;

private:
    std::shared_ptr<qv::platform::XpcConnection> m_connection;
    phonesxpc::PhonesAgentProxy m_calls;
    std::function<void(const qv::SuiteError&)> m_failure;
    std::function<qv::SuiteError()> m_noAgent;
};

/// How the rest of the extension reaches the agent. Per request the body runs at most once; when it never runs the
/// failure runs once; when the link breaks after the body ran, the failure can still follow, so callers guard their
/// completions with `Once`. Both closures may run on any thread.
class AgentClient {
public:
    using Failure = std::function<void(const qv::SuiteError& error)>;
    using Body = std::function<void(const std::shared_ptr<AgentProxy>& agent)>;

    virtual ~AgentClient() = default;
    virtual void withAgent(Failure failure, Body body) = 0;
};

}  // namespace qv::handsetprovider
