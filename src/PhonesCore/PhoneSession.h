#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

#include <QByteArray>
#include <QList>
#include <QString>

#include "PhonesCore/PhoneBackend.h"
#include "PhonesCore/PhoneOperation.h"
#include "PhonesCore/Sleeper.h"

namespace qv::phonescore {

/// Every operation on one attached phone passes here: it is checked against the phone's capabilities before
/// anything reaches the device, the device is opened on demand and kept open across operations, new names are
/// checked against the rules and the folder's contents, and the device is closed again `idleTimeout` after the
/// work ends, or at once when the backend reports the phone gone.
///
/// The operations block, as the backend's do: callers run them through `qv::runIo`, and several may overlap from
/// several threads (a second `open` included, which the backend accepts). The counters sit behind one mutex held
/// only around them, never while the backend, the sleeper or a callback runs. Every operation end arms an idle
/// timer stamped with the generation; an operation start or `closeNow` makes earlier stamps obsolete, and the
/// first timer to wake with a current stamp and nothing in flight closes the device.
class PhoneSession final {
public:
    static constexpr std::chrono::seconds idleTimeout{30};

    /// Runs an idle close away from the sleeper's thread, whose callbacks must be quick: the I/O pool unless
    /// given (tests pass one that runs it at once).
    using CloseRunner = std::function<void(std::function<void()> close)>;

    /// Starts closed; nothing is sent to the device.
    PhoneSession(std::shared_ptr<PhoneBackend> backend, std::shared_ptr<Sleeper> sleeper, CloseRunner closeRunner = {});
    ~PhoneSession();
    PhoneSession(const PhoneSession&) = delete;
    PhoneSession& operator=(const PhoneSession&) = delete;

    bool isOpen() const;
    /// Operations past their capability check that have not ended.
    qint64 inFlight() const;
    /// Advanced (wrapping) by every operation start and every `closeNow`.
    quint64 generation() const;

    Expected<QList<PhoneObject>, PhoneError> list(const PhonePath& folder, std::stop_token stop = {});
    /// The backend's catalogue when it answers without a device session (no check, no count, no open); else the
    /// device is opened as for a listing and asked again, and none then is an empty list.
    Expected<QList<PhoneObject>, PhoneError> listAll(std::stop_token stop = {});
    Expected<void, PhoneError> download(const PhonePath& item, const QString& destination, std::stop_token stop = {});
    /// A read of the file: the download capability suffices.
    Expected<std::optional<QByteArray>, PhoneError> thumbnail(const PhonePath& item, int maxPixelSize,
                                                              std::stop_token stop = {});
    /// `invalidName` or `nameCollision` (letter case ignored) against the folder's listing before the upload.
    Expected<PhoneObject, PhoneError> upload(const QString& source, const PhonePath& folder, const QString& name,
                                             std::stop_token stop = {});
    Expected<void, PhoneError> delete_(const PhonePath& item, std::stop_token stop = {});
    /// The new name is checked in the item's folder with the item itself left out; the root is `notFound`, after
    /// the device was opened.
    Expected<PhoneObject, PhoneError> rename(const PhonePath& item, const QString& newName, std::stop_token stop = {});
    /// The item's own name is checked in the destination, nothing left out: a move into its own folder collides.
    Expected<PhoneObject, PhoneError> move(const PhonePath& item, const PhonePath& folder, std::stop_token stop = {});
    Expected<PhoneObject, PhoneError> createFolder(const QString& name, const PhonePath& parent,
                                                   std::stop_token stop = {});

    /// Closes the device if open and makes every armed idle timer obsolete. Operations in flight go on; when they
    /// end they arm a timer only if another operation opened the device again meanwhile.
    void closeNow();

    struct State;

private:
    template <class T, class Body>
    Expected<T, PhoneError> run(PhoneOperation operation, std::stop_token stop, Body&& body);
    Expected<void, PhoneError> validate(const QString& name, const PhonePath& folder,
                                        const std::optional<PhonePath>& excluding, std::stop_token stop);

    std::shared_ptr<State> m_state;
};

}  // namespace qv::phonescore
