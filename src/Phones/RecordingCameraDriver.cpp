#include "Phones/RecordingCameraDriver.h"

#include <QStringList>

namespace qv::phones {

namespace {

// PTP allows five parameters after the 12-byte header.
constexpr qsizetype kRecordedMaxParams = 5;

quint32 recordedLe32(const QByteArray& bytes, qsizetype at)
{
    return quint32(quint8(bytes[at])) | quint32(quint8(bytes[at + 1])) << 8 | quint32(quint8(bytes[at + 2])) << 16
           | quint32(quint8(bytes[at + 3])) << 24;
}

}  // namespace

RecordingCameraDriver::RecordingCameraDriver(std::shared_ptr<CameraDriver> inner) : m_inner(std::move(inner)) {}

void RecordingCameraDriver::setBeforeCall(std::function<void(const Call&)> hook)
{
    const std::lock_guard lock(m_mutex);
    m_beforeCall = std::move(hook);
}

void RecordingCameraDriver::setPTPHook(PTPHook hook)
{
    const std::lock_guard lock(m_mutex);
    m_ptpHook = std::move(hook);
}

QList<RecordingCameraDriver::Call> RecordingCameraDriver::calls() const
{
    const std::lock_guard lock(m_mutex);
    return m_calls;
}

void RecordingCameraDriver::clearCalls()
{
    const std::lock_guard lock(m_mutex);
    m_calls.clear();
}

QString RecordingCameraDriver::describe(const Call& call)
{
    switch (call.kind) {
    case Call::Kind::open:
        return QStringLiteral("open");
    case Call::Kind::close:
        return QStringLiteral("close");
    case Call::Kind::snapshot:
        return QStringLiteral("snapshot");
    case Call::Kind::download:
        return QStringLiteral("download %1").arg(call.item);
    case Call::Kind::thumbnail:
        return QStringLiteral("thumbnail %1").arg(call.item);
    case Call::Kind::delete_:
        return QStringLiteral("delete %1").arg(call.item);
    case Call::Kind::ptp:
        break;
    }
    QStringList params;
    for (const quint32 p : call.params)
        params.append(QString::number(p));
    return QStringLiteral("ptp 0x%1 [%2] out %3")
        .arg(call.operation, 4, 16, QLatin1Char('0'))
        .arg(params.join(QStringLiteral(", ")))
        .arg(call.outSize ? QString::number(*call.outSize) : QStringLiteral("none"));
}

RecordingCameraDriver::Call RecordingCameraDriver::note(Call call)
{
    std::function<void(const Call&)> hook;
    {
        const std::lock_guard lock(m_mutex);
        const auto id = std::this_thread::get_id();
        const auto known = m_threads.constFind(id);
        call.thread = known != m_threads.cend() ? *known : int(m_threads.size());
        if (known == m_threads.cend())
            m_threads.insert(id, call.thread);
        m_calls.append(call);
        hook = m_beforeCall;
    }
    if (hook)
        hook(call);
    return call;
}

Expected<PTPReply, phonescore::PhoneError>
RecordingCameraDriver::sendPTP(const QByteArray& command, const std::optional<QByteArray>& outData,
                               std::stop_token stop)
{
    Call call;
    call.kind = Call::Kind::ptp;
    if (command.size() >= 8)
        call.operation = quint16(quint8(command[6]) | quint8(command[7]) << 8);
    for (qsizetype at = 12; at + 4 <= command.size() && call.params.size() < kRecordedMaxParams; at += 4)
        call.params.append(recordedLe32(command, at));
    if (outData)
        call.outSize = outData->size();
    call = note(std::move(call));
    PTPHook hook;
    {
        const std::lock_guard lock(m_mutex);
        hook = m_ptpHook;
    }
    if (hook) {
        if (auto answered = hook(call, command, outData, *m_inner))
            return std::move(*answered);
    }
    return m_inner->sendPTP(command, outData, stop);
}

Expected<void, phonescore::PhoneError> RecordingCameraDriver::openSession(std::stop_token stop)
{
    note(Call{Call::Kind::open});
    return m_inner->openSession(stop);
}

void RecordingCameraDriver::closeSession(std::stop_token stop)
{
    note(Call{Call::Kind::close});
    m_inner->closeSession(stop);
}

QList<CameraItemSnapshot> RecordingCameraDriver::snapshot(std::stop_token stop)
{
    note(Call{Call::Kind::snapshot});
    return m_inner->snapshot(stop);
}

Expected<void, phonescore::PhoneError> RecordingCameraDriver::download(qint64 item, const QString& folder,
                                                                       const QString& fileName, std::stop_token stop)
{
    Call call{Call::Kind::download};
    call.item = item;
    note(std::move(call));
    return m_inner->download(item, folder, fileName, stop);
}

Expected<std::optional<QByteArray>, phonescore::PhoneError>
RecordingCameraDriver::thumbnail(qint64 item, int maxPixelSize, std::stop_token stop)
{
    Call call{Call::Kind::thumbnail};
    call.item = item;
    note(std::move(call));
    return m_inner->thumbnail(item, maxPixelSize, stop);
}

Expected<void, phonescore::PhoneError> RecordingCameraDriver::delete_(qint64 item, std::stop_token stop)
{
    Call call{Call::Kind::delete_};
    call.item = item;
    note(std::move(call));
    return m_inner->delete_(item, stop);
}

}  // namespace qv::phones
