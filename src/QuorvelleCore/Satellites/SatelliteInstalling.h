#pragma once

#include <QCoro/QCoroTask>
#include <QObject>

#include "QuorvelleCore/Foundation/Expected.h"
#include "QuorvelleCore/Satellites/SatelliteDescriptor.h"
#include "QuorvelleCore/Satellites/SatelliteInstallError.h"

namespace qv {

/// The agent's one way to install, open, stop and remove a document application. Main thread only;
/// callers run one operation per application at a time.
class SatelliteInstalling : public QObject {
    Q_OBJECT

public:
    using Result = Expected<void, SatelliteInstallError>;

    using QObject::QObject;
    ~SatelliteInstalling() override;

    /// Makes the installed copy equal to the embedded one.
    virtual QCoro::Task<Result> ensureInstalled(SatelliteDescriptor descriptor) = 0;
    /// Starts or brings forward the installed application, activating it.
    virtual QCoro::Task<Result> open(SatelliteDescriptor descriptor) = 0;
    /// Quits the application and deletes every installed copy.
    virtual QCoro::Task<Result> disable(SatelliteDescriptor descriptor) = 0;
    virtual bool isProcessRunning(const SatelliteDescriptor& descriptor) = 0;

    /// `ensureInstalled`, then `open` when the descriptor launches on enable.
    QCoro::Task<Result> enable(SatelliteDescriptor descriptor);
};

}  // namespace qv
