#pragma once

// A phone in memory whose open and listings can be held until the test lets them go, so that operations overlap
// in a known order, and whose catalogue can stay silent.

#include <condition_variable>
#include <memory>
#include <mutex>

#include "PhonesCore/FakePhoneBackend.h"

namespace qv::phonescore::test {

/// Holds callers until opened; counts who is held.
class PhoneGate final {
public:
    void close()
    {
        std::lock_guard lock(m_mutex);
        m_open = false;
    }
    void open()
    {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_changed.notify_all();
    }
    void pass()
    {
        std::unique_lock lock(m_mutex);
        ++m_held;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_open; });
        --m_held;
        m_changed.notify_all();
    }
    /// Blocks until `count` callers are held (bounded: a failing test ends).
    bool waitForHeld(int count)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(60), [&] { return m_held >= count; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = true;
    int m_held = 0;
};

class GatedPhoneBackend final : public PhoneBackend {
public:
    explicit GatedPhoneBackend(std::shared_ptr<FakePhoneBackend> inner) : m_inner(std::move(inner)) {}

    PhoneGate openGate;
    PhoneGate listGate;
    PhoneGate thumbnailGate;
    bool silentCatalog = false;

    PhoneCapabilities capabilities() const override { return m_inner->capabilities(); }
    Expected<void, PhoneError> open(std::stop_token stop) override
    {
        openGate.pass();
        return m_inner->open(stop);
    }
    void close(std::stop_token stop) override { m_inner->close(stop); }
    Expected<QList<PhoneObject>, PhoneError> list(const PhonePath& folder, std::stop_token stop) override
    {
        listGate.pass();
        return m_inner->list(folder, stop);
    }
    Expected<std::optional<QList<PhoneObject>>, PhoneError> listAll(std::stop_token stop) override
    {
        if (silentCatalog)
            return std::optional<QList<PhoneObject>>();
        return m_inner->listAll(stop);
    }
    Expected<void, PhoneError> download(const PhonePath& item, const QString& destination,
                                        std::stop_token stop) override
    {
        return m_inner->download(item, destination, stop);
    }
    Expected<std::optional<QByteArray>, PhoneError> thumbnail(const PhonePath& item, int maxPixelSize,
                                                              std::stop_token stop) override
    {
        thumbnailGate.pass();
        return m_inner->thumbnail(item, maxPixelSize, stop);
    }
    Expected<PhoneObject, PhoneError> upload(const QString& source, const PhonePath& folder, const QString& name,
                                             std::stop_token stop) override
    {
        return m_inner->upload(source, folder, name, stop);
    }
    Expected<void, PhoneError> delete_(const PhonePath& item, std::stop_token stop) override
    {
        return m_inner->delete_(item, stop);
    }
    Expected<PhoneObject, PhoneError> rename(const PhonePath& item, const QString& newName,
                                             std::stop_token stop) override
    {
        return m_inner->rename(item, newName, stop);
    }
    Expected<PhoneObject, PhoneError> move(const PhonePath& item, const PhonePath& folder,
                                           std::stop_token stop) override
    {
        return m_inner->move(item, folder, stop);
    }
    Expected<PhoneObject, PhoneError> createFolder(const QString& name, const PhonePath& parent,
                                                   std::stop_token stop) override
    {
        return m_inner->createFolder(name, parent, stop);
    }

private:
    std::shared_ptr<FakePhoneBackend> m_inner;
};

}  // namespace qv::phonescore::test
