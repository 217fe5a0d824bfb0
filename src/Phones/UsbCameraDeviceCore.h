#pragma once

// What the USB camera device's files share: the state its threads hold alive. Not for other includes.

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <QHash>

#include "Phones/PTPTransport.h"
#include "Phones/PTPUsbChannel.h"
#include "Phones/UsbCameraDevice.h"

namespace qv::phones {

/// The device's state and threads; the threads hold it alive, so that a last owner let go on one of them is safe.
class UsbCameraDeviceCore final : public std::enable_shared_from_this<UsbCameraDeviceCore> {
public:
    using PhoneError = phonescore::PhoneError;
    using Codec = phonescore::PTPCodec;

    UsbCameraDeviceCore(std::shared_ptr<UsbLink> link, UsbCameraDevice::Options options, CameraPause pause);

    void start();
    void shutdown();

    void setDelegate(std::weak_ptr<CameraDeviceDelegate> delegate);
    std::shared_ptr<CameraDeviceDelegate> delegate() const;

    /// Runs a job on the device's thread, after the ones before it.
    void post(std::function<void(std::stop_token)> job);

    // ---- on the device's thread
    void open(CameraDevice::Done done, std::stop_token stop);
    void close(CameraDevice::Done done, std::stop_token stop);
    void handleEvent(const PTPUsbContainer::Message& event, std::stop_token stop);

    // ---- any thread
    void markRemoved();
    bool isRemoved() const;
    bool canDeleteOneFile() const;
    /// A catalogue file's size, else its size property when the phone offers it; `unsupported` without either.
    Expected<qint64, PhoneError> objectSize(const CameraDeviceItemPtr& file, std::stop_token stop);
    void readTree(const CameraDevice::TreeReader& read);
    /// Drops an item and what lies below it from the tree; false when it was not in it.
    bool dropFromTree(const CameraDeviceItemPtr& item);
    Expected<PTPReply, PhoneError> exchange(quint16 operation, const QList<quint32>& params, std::stop_token stop);

    PTPUsbChannel& channel() { return m_channel; }
    const PTPTransport& transport() const { return m_transport; }

private:
    /// OpenSession (again after "session already open"), DeviceInfo and the storages; true when restricted.
    Expected<bool, PhoneError> openPTPSession(std::stop_token stop);
    /// The first storage's tree, folder by folder; published whole with the complete-catalogue message.
    Expected<void, PhoneError> buildCatalogue(std::stop_token stop);
    void restrict();
    void objectAdded(quint32 handle, std::stop_token stop);
    void objectChanged(quint32 handle, std::stop_token stop);
    void objectRemoved(quint32 handle);
    /// A new tree item from its ObjectInfo; none for an object the catalogue leaves out.
    CameraDeviceItemPtr itemOf(quint32 handle, const Codec::ObjectInfo& info) const;

    const std::shared_ptr<UsbLink> m_link;
    const UsbCameraDevice::Options m_options;
    const CameraPause m_pause;
    PTPUsbChannel m_channel;
    PTPTransport m_transport;

    mutable std::mutex m_mutex;  // guards the members below
    std::weak_ptr<CameraDeviceDelegate> m_delegate;
    bool m_removed = false;
    bool m_claimed = false;
    bool m_sessionOpen = false;
    bool m_sessionWanted = false;
    bool m_restricted = false;
    bool m_canDelete = false;
    bool m_canReadObjectSize = false;
    quint32 m_storage = 0;
    bool m_complete = false;
    QList<CameraDeviceItemPtr> m_contents;
    QHash<quint32, CameraDeviceItemPtr> m_byHandle;

    std::mutex m_jobsMutex;
    std::condition_variable_any m_jobsChanged;
    std::deque<std::function<void(std::stop_token)>> m_jobs;
    std::jthread m_worker;
    std::jthread m_events;
    bool m_eventsStarted = false;
};

}  // namespace qv::phones
