#pragma once

#include <atomic>
#include <deque>
#include <mutex>

#include "Phones/CameraDevice.h"

namespace qv::phones::test {

/// A camera device that answers requests from a script and sends delegate messages when told. Open requests wait
/// for `completeOpen` (or run `onOpen`); close requests complete at once unless `holdCloses` is set. Records what
/// it was asked.
class ScriptedCameraDevice final : public CameraDevice {
public:
    struct Download {
        CameraDeviceItemPtr item;
        QString folder;
        QString name;
        bool overwrite = false;
    };
    struct SentPTP {
        QByteArray command;
        std::optional<QByteArray> outData;
    };

    // ---- the tree

    static CameraDeviceItemPtr item(CameraDeviceItem::Kind kind, std::optional<QString> name,
                                    const CameraDeviceItemPtr& parent = {})
    {
        auto made = std::make_shared<CameraDeviceItem>(kind, std::move(name));
        if (kind == CameraDeviceItem::Kind::folder)
            made->contents = QList<CameraDeviceItemPtr>();
        if (parent) {
            made->parent = parent;
            if (!parent->contents)
                parent->contents = QList<CameraDeviceItemPtr>();
            parent->contents->append(made);
        }
        return made;
    }
    static CameraDeviceItemPtr folder(std::optional<QString> name, const CameraDeviceItemPtr& parent = {})
    {
        return item(CameraDeviceItem::Kind::folder, std::move(name), parent);
    }
    static CameraDeviceItemPtr file(std::optional<QString> name, const CameraDeviceItemPtr& parent, qint64 size,
                                    quint32 handle)
    {
        auto made = item(CameraDeviceItem::Kind::file, std::move(name), parent);
        made->size = size;
        made->ptpHandle = handle;
        return made;
    }

    void setTree(QList<CameraDeviceItemPtr> contents, QList<CameraDeviceItemPtr> mediaFiles)
    {
        const std::lock_guard lock(m_mutex);
        m_contents = std::move(contents);
        m_media = std::move(mediaFiles);
    }

    // ---- messages

    std::shared_ptr<CameraDeviceDelegate> delegate() const
    {
        const std::lock_guard lock(m_mutex);
        return m_delegate.lock();
    }

    // ---- scripting

    std::function<void(Done)> onOpen;           ///< runs instead of keeping the completion
    std::function<void()> beforeAnswer;         ///< runs in every transfer request before its completion
    std::atomic<bool> dropCompletions = false;  ///< transfer requests let their completions go uncalled
    std::atomic<bool> holdCloses = false;
    std::atomic<bool> deleteOne = true;
    std::atomic<bool> acceptPTP = true;
    std::optional<CameraDeviceError> downloadError;
    std::pair<std::optional<QByteArray>, std::optional<CameraDeviceError>> thumbnailAnswer;
    std::optional<CameraDeviceError> deleteError;
    std::tuple<QByteArray, QByteArray, std::optional<CameraDeviceError>> ptpAnswer;

    /// Calls the oldest waiting open completion; false when none waits.
    bool completeOpen(std::optional<CameraDeviceError> error = std::nullopt)
    {
        Done done;
        {
            const std::lock_guard lock(m_mutex);
            if (m_opens.empty())
                return false;
            done = std::move(m_opens.front());
            m_opens.pop_front();
        }
        done(std::move(error));
        return true;
    }
    bool completeClose()
    {
        Done done;
        {
            const std::lock_guard lock(m_mutex);
            if (m_closes.empty())
                return false;
            done = std::move(m_closes.front());
            m_closes.pop_front();
        }
        done(std::nullopt);
        return true;
    }

    int openRequests() const { return m_openRequests; }
    int closeRequests() const { return m_closeRequests; }
    QList<Download> downloads() const
    {
        const std::lock_guard lock(m_mutex);
        return m_downloads;
    }
    QList<QList<CameraDeviceItemPtr>> deletions() const
    {
        const std::lock_guard lock(m_mutex);
        return m_deletions;
    }
    QList<SentPTP> sentPTP() const
    {
        const std::lock_guard lock(m_mutex);
        return m_sent;
    }
    QList<int> thumbnailSizes() const
    {
        const std::lock_guard lock(m_mutex);
        return m_thumbnailSizes;
    }

    // ---- CameraDevice

    void setDelegate(std::weak_ptr<CameraDeviceDelegate> delegate) override
    {
        const std::lock_guard lock(m_mutex);
        m_delegate = std::move(delegate);
    }
    void requestOpenSession(Done done) override
    {
        ++m_openRequests;
        if (onOpen) {
            onOpen(std::move(done));
            return;
        }
        const std::lock_guard lock(m_mutex);
        m_opens.push_back(std::move(done));
    }
    void requestCloseSession(Done done) override
    {
        ++m_closeRequests;
        if (!holdCloses) {
            done(std::nullopt);
            return;
        }
        const std::lock_guard lock(m_mutex);
        m_closes.push_back(std::move(done));
    }
    void readItemTree(const TreeReader& read) override
    {
        const std::lock_guard lock(m_mutex);
        read(m_contents, m_media);
    }
    bool canDeleteOneFile() const override { return deleteOne; }
    bool canAcceptPTPCommands() const override { return acceptPTP; }
    void requestDownload(const CameraDeviceItemPtr& file, const QString& folder, const QString& fileName,
                         bool overwrite, Done done, std::stop_token) override
    {
        {
            const std::lock_guard lock(m_mutex);
            m_downloads.append({file, folder, fileName, overwrite});
        }
        if (beforeAnswer)
            beforeAnswer();
        if (dropCompletions)
            return;
        done(downloadError);
    }
    void requestThumbnail(const CameraDeviceItemPtr&, int maxPixelSize, ThumbnailDone done, std::stop_token) override
    {
        {
            const std::lock_guard lock(m_mutex);
            m_thumbnailSizes.append(maxPixelSize);
        }
        if (beforeAnswer)
            beforeAnswer();
        if (dropCompletions)
            return;
        done(thumbnailAnswer.first, thumbnailAnswer.second);
    }
    void requestDelete(const QList<CameraDeviceItemPtr>& items, Done done, std::stop_token) override
    {
        {
            const std::lock_guard lock(m_mutex);
            m_deletions.append(items);
        }
        if (beforeAnswer)
            beforeAnswer();
        if (dropCompletions)
            return;
        done(deleteError);
    }
    void requestSendPTP(const QByteArray& command, const std::optional<QByteArray>& outData, PTPDone done,
                        std::stop_token) override
    {
        {
            const std::lock_guard lock(m_mutex);
            m_sent.append({command, outData});
        }
        if (beforeAnswer)
            beforeAnswer();
        if (dropCompletions)
            return;
        done(std::get<0>(ptpAnswer), std::get<1>(ptpAnswer), std::get<2>(ptpAnswer));
    }

private:
    mutable std::mutex m_mutex;
    std::weak_ptr<CameraDeviceDelegate> m_delegate;
    QList<CameraDeviceItemPtr> m_contents;
    QList<CameraDeviceItemPtr> m_media;
    std::deque<Done> m_opens;
    std::deque<Done> m_closes;
    std::atomic<int> m_openRequests = 0;
    std::atomic<int> m_closeRequests = 0;
    QList<Download> m_downloads;
    QList<QList<CameraDeviceItemPtr>> m_deletions;
    QList<SentPTP> m_sent;
    QList<int> m_thumbnailSizes;
};

/// A steady clock that any thread may read and advance.
class SharedTestClock final {
public:
    SteadyClock::time_point now() const { return SteadyClock::time_point(std::chrono::nanoseconds(m_ns.load())); }
    void advance(std::chrono::nanoseconds d) { m_ns += d.count(); }
    SteadyNow function()
    {
        return [this] { return now(); };
    }

private:
    std::atomic<std::int64_t> m_ns{std::chrono::nanoseconds(std::chrono::hours(1)).count()};
};

}  // namespace qv::phones::test
