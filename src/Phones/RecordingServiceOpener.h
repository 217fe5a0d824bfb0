#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include <QStringList>

#include "Phones/ExtensionLaunch.h"
#include "PhonesXPC/HandsetProviderProtocol.h"

namespace qv::phones {

/// The file-domain process's end of a link as tests and qvctl stand in for it: records the catalogue notices it
/// receives. Thread-safe.
class RecordingProcessEnd final : public phonesxpc::HandsetProviderProtocol {
public:
    void catalogChanged(const QString& domain) override;
    /// The domains of the notices, in the order they arrived.
    QStringList received() const;

private:
    mutable std::mutex m_lock;
    QStringList m_received;
};

/// The file-domain processes' service as tests and qvctl open it; production never builds one. Every open is
/// recorded and answered at once, on the calling thread, with a connection over a socket pair whose other end stands
/// in for the domain's process: it records the catalogue notices it receives and stays open until the opener goes.
/// One mutex guards the records.
class RecordingServiceOpener final : public ExtensionServiceOpening {
public:
    struct Open {
        QString serial;
        QString displayName;
        bool operator==(const Open&) const = default;
    };

    RecordingServiceOpener();
    ~RecordingServiceOpener() override;

    void open(const QString& serial, const QString& displayName, Completion completion) override;

    std::vector<Open> opens() const;
    /// The domains of the catalogue notices the process ends received, in the order they arrived.
    QStringList notices() const;

private:
    mutable std::mutex m_lock;
    std::vector<Open> m_opens;
    std::shared_ptr<RecordingProcessEnd> m_end;
    std::vector<std::unique_ptr<platform::XpcConnection>> m_peers;
};

}  // namespace qv::phones
