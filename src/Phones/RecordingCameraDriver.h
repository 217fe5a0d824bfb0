#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include <QHash>
#include <QList>
#include <QString>

#include "Phones/CameraDriver.h"

namespace qv::phones {

/// A camera driver in front of another, for tests and qvctl: records every call that reaches the device, in
/// order and with the thread that made it, and lets its owner answer or delay a call in the device's place.
/// The read-only state passes through unrecorded. One mutex guards the record; hooks and the inner driver run
/// outside it.
class RecordingCameraDriver final : public CameraDriver {
public:
    using PhoneError = phonescore::PhoneError;

    struct Call {
        enum class Kind { open, close, snapshot, download, thumbnail, delete_, ptp };
        Kind kind = Kind::ptp;
        quint16 operation = 0;           ///< ptp: the operation code
        QList<quint32> params;           ///< ptp: the command's parameters
        std::optional<qint64> outSize;   ///< ptp: the data phase sent, none without one
        qint64 item = -1;                ///< download, thumbnail, delete: the catalogue item
        int thread = 0;                  ///< the calling thread, numbered from 0 by first appearance
        bool operator==(const Call&) const = default;
    };

    /// Answers a PTP command instead of passing it on when it returns a reply; it may use the inner driver.
    using PTPHook = std::function<std::optional<Expected<PTPReply, PhoneError>>(
        const Call& call, const QByteArray& command, const std::optional<QByteArray>& outData, CameraDriver& inner)>;

    explicit RecordingCameraDriver(std::shared_ptr<CameraDriver> inner);

    /// Runs before each recorded call reaches the device (after it is recorded): a test may block there.
    void setBeforeCall(std::function<void(const Call&)> hook);
    void setPTPHook(PTPHook hook);

    QList<Call> calls() const;
    void clearCalls();
    /// "ptp 0x1007 [65537, 0, 4294967295] out 0", "open", "download 12" and the like.
    static QString describe(const Call& call);

    Expected<PTPReply, PhoneError> sendPTP(const QByteArray& command, const std::optional<QByteArray>& outData,
                                           std::stop_token stop) override;
    Expected<void, PhoneError> openSession(std::stop_token stop) override;
    void closeSession(std::stop_token stop) override;
    bool isCatalogReady() const override { return m_inner->isCatalogReady(); }
    qint64 catalogGeneration() const override { return m_inner->catalogGeneration(); }
    bool isCatalogStale() const override { return m_inner->isCatalogStale(); }
    QList<CameraItemSnapshot> snapshot(std::stop_token stop) override;
    bool canDeleteOneFile() const override { return m_inner->canDeleteOneFile(); }
    bool canAcceptPTPCommands() const override { return m_inner->canAcceptPTPCommands(); }
    Expected<void, PhoneError> download(qint64 item, const QString& folder, const QString& fileName,
                                        std::stop_token stop) override;
    Expected<std::optional<QByteArray>, PhoneError> thumbnail(qint64 item, int maxPixelSize,
                                                              std::stop_token stop) override;
    Expected<void, PhoneError> delete_(qint64 item, std::stop_token stop) override;

private:
    /// Records the call and runs the before-call hook; returns the recorded call.
    Call note(Call call);

    const std::shared_ptr<CameraDriver> m_inner;
    mutable std::mutex m_mutex;
    QList<Call> m_calls;
    QHash<std::thread::id, int> m_threads;
    std::function<void(const Call&)> m_beforeCall;
    PTPHook m_ptpHook;
};

}  // namespace qv::phones
