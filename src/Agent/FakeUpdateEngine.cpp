#include "Agent/FakeUpdateEngine.h"

namespace qv::agent {

UpdateEngineClient::~UpdateEngineClient() = default;
UpdateEngine::~UpdateEngine() = default;

Expected<void, QString> FakeUpdateEngine::start(UpdateEngineClient& client)
{
    if (startError)
        return Unexpected(*startError);
    m_client = &client;
    return {};
}

}  // namespace qv::agent
