#pragma once

#include <optional>
#include <stop_token>

#include <QByteArray>
#include <QList>
#include <QString>

#include "PhonesCore/PhoneCapabilities.h"
#include "PhonesCore/PhoneError.h"
#include "PhonesCore/PhoneObject.h"
#include "PhonesCore/PhonePath.h"
#include "QuorvelleCore/Foundation/Expected.h"

namespace qv::phonescore {

/// A phone's device backend, as a phone session drives it. The device calls block: callers run them on the I/O
/// pool (`qv::runIo`), never on the window's thread, and a session may start one while another is still waiting
/// for the device, a second `open` included, so every implementation keeps its state consistent across
/// overlapping calls from several threads. Each takes the caller's stop token last. Every failure is a
/// `PhoneError`; one without a better case is `unknown`. Local files are absolute paths, turned into bytes
/// through `qv::FileNameCodec`.
///
/// A backend is closed until `open` succeeds and open until `close`; only `capabilities` and `listAll` are used
/// while it is closed.
class PhoneBackend {
public:
    PhoneBackend() = default;
    virtual ~PhoneBackend() = default;
    PhoneBackend(const PhoneBackend&) = delete;
    PhoneBackend& operator=(const PhoneBackend&) = delete;

    /// What the phone allows now, from any thread, without waiting. It may change once `open` has learnt what
    /// the device supports.
    virtual PhoneCapabilities capabilities() const = 0;
    /// Starts the device session: `disconnected`, `locked`, `busy` and the like when it cannot.
    virtual Expected<void, PhoneError> open(std::stop_token stop) = 0;
    /// Ends the device session; never fails.
    virtual void close(std::stop_token stop) = 0;
    /// The direct children of a folder; `notFound` when there is no such folder.
    virtual Expected<QList<PhoneObject>, PhoneError> list(const PhonePath& folder, std::stop_token stop) = 0;
    /// Every folder and file at once; none when the backend cannot answer without an open device session. An
    /// empty list is an answer: nothing known yet.
    virtual Expected<std::optional<QList<PhoneObject>>, PhoneError> listAll(std::stop_token stop) = 0;
    /// Writes the whole file to the local `destination`; `notFound` when there is no such file.
    virtual Expected<void, PhoneError> download(const PhonePath& item, const QString& destination,
                                                std::stop_token stop) = 0;
    /// Preview image data asked for at `maxPixelSize` pixels; none when there is none; `notFound` for no item.
    virtual Expected<std::optional<QByteArray>, PhoneError> thumbnail(const PhonePath& item, int maxPixelSize,
                                                                      std::stop_token stop) = 0;
    /// Copies the local `source` into `folder` under `name` and answers the new file.
    virtual Expected<PhoneObject, PhoneError> upload(const QString& source, const PhonePath& folder,
                                                     const QString& name, std::stop_token stop) = 0;
    virtual Expected<void, PhoneError> delete_(const PhonePath& item, std::stop_token stop) = 0;
    /// Gives the item a new name in its folder and answers it at its new path. Paths below a renamed folder
    /// change with it: callers carry their tables along with `PhonePath::replacingPrefix`.
    virtual Expected<PhoneObject, PhoneError> rename(const PhonePath& item, const QString& newName,
                                                     std::stop_token stop) = 0;
    /// Moves the item into `folder` under the same name and answers it at its new path.
    virtual Expected<PhoneObject, PhoneError> move(const PhonePath& item, const PhonePath& folder,
                                                   std::stop_token stop) = 0;
    /// Creates a folder in `parent` and answers it.
    virtual Expected<PhoneObject, PhoneError> createFolder(const QString& name, const PhonePath& parent,
                                                           std::stop_token stop) = 0;
};

}  // namespace qv::phonescore
