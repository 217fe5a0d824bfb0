#include "PlatformX11/X11SelectionWorker.h"

#include "PlatformX11/X11ClientPid.h"

namespace qv::platform {

std::optional<X11SelectionReader::Worker::PropertyRead>
X11SelectionReader::Worker::readProperty(QByteArray& out, qint64 room, const Sink& sink, bool keep,
                                         Clock::time_point deadline, qint64& peak)
{
    PropertyRead read;
    quint32 offset = 0;
    // Bytes past `room` are dropped; the sink sees up to `room` of them in any case.
    qint64& seen = m_sinkSeen;
    bool keeping = keep;
    for (;;) {
        const auto cookie =
            xcb_get_property(m_connection, 0, m_window, m_property, XCB_GET_PROPERTY_TYPE_ANY, offset, pieceUnits);
        const auto answer = reply<xcb_get_property_reply_t>(cookie, deadline);
        if (!answer)
            return std::nullopt;
        if (answer->type == XCB_NONE)
            return read;  // no such property
        const int length = xcb_get_property_value_length(answer.get());
        const char* value = static_cast<const char*>(xcb_get_property_value(answer.get()));
        if (!read.exists) {
            read.exists = true;
            read.type = answer->type;
            read.format = answer->format;
            // The first piece tells the whole property's size: a buffer of exactly that, made once, never copies
            // the bytes taken so far; a size past the room keeps nothing.
            const qint64 whole = qint64(length) + qint64(answer->bytes_after);
            if (read.type == m_incrAtom) {
                keeping = false;
                quint32 hint = 0;
                if (read.format == 32 && length >= 4)
                    std::memcpy(&hint, value, sizeof hint);
                m_incrHint = hint;
            } else if (seen + whole > room) {
                keeping = false;
            } else if (!keeping) {
                if (sink.expect && !m_incrTransfer)
                    sink.expect(whole);
            } else if (out.capacity() < out.size() + whole) {
                const qint64 before = out.capacity();
                out.reserve(qsizetype(out.size() + whole));
                peak = std::max(peak, before + qint64(out.capacity()) + length);
            }
        }
        const qint64 take = std::clamp<qint64>(room - seen, 0, length);
        if (take > 0 && read.type != m_incrAtom) {
            if (sink.take && !sink.take(QByteArrayView(value, take))) {
                read.refused = true;
                m_received += length;
                read.totalBytes += length;
                break;
            }
            if (keeping) {
                // Only an INCR owner that sends more than it announced gets here; grown by hand, since the array's
                // own doubling would reserve up to twice the cap for a transfer near it.
                if (out.capacity() < out.size() + take) {
                    const qint64 before = out.capacity();
                    out.reserve(
                        qsizetype(std::min<qint64>(room, std::max<qint64>(out.size() + take, 2 * out.capacity()))));
                    peak = std::max(peak, before + qint64(out.capacity()) + length);
                }
                out.append(value, take);
            }
            seen += take;
        }
        peak = std::max(peak, qint64(out.capacity()) + length);
        read.totalBytes += length;
        m_received += length;
        // Past the room there is nothing more to keep: the rest stays unread.
        if (answer->bytes_after == 0 || read.totalBytes > room)
            break;
        // Offsets count 32-bit units whatever the format; a property that stops on an odd boundary ends here.
        if (length % 4 != 0 || length == 0)
            break;
        offset += quint32(length / 4);
    }
    xcb_delete_property(m_connection, m_window, m_property);
    return read;
}

QByteArrayList X11SelectionReader::Worker::targets()
{
    const Conversion c = run("TARGETS", {}, true);
    m_targetsStatus = c.status;
    QByteArrayList names;
    if (c.status != Status::read || c.format != 32)
        return names;
    const auto deadline = answerDeadline();
    const qsizetype count = c.data.size() / 4;
    // Ask for every unknown name at once; one deadline bounds the batch.
    QList<std::pair<xcb_atom_t, unsigned int>> asked;
    QList<xcb_atom_t> atoms;
    for (qsizetype i = 0; i < count && i < 4096; ++i) {
        xcb_atom_t a = 0;
        std::memcpy(&a, c.data.constData() + i * 4, 4);
        atoms.append(a);
        if (a != XCB_NONE && !m_names.contains(a))
            asked.append({a, xcb_get_atom_name(m_connection, a).sequence});
    }
    for (const auto& [a, sequence] : asked) {
        xcb_get_atom_name_cookie_t cookie{sequence};
        if (const auto answer = reply<xcb_get_atom_name_reply_t>(cookie, deadline)) {
            const QByteArray name(xcb_get_atom_name_name(answer.get()), xcb_get_atom_name_name_length(answer.get()));
            m_names.insert(a, name);
            m_atoms.insert(name, a);
        }
    }
    for (const xcb_atom_t a : atoms) {
        const QByteArray name = m_names.value(a);
        if (!name.isEmpty() && !names.contains(name))
            names.append(name);
    }
    return names;
}

X11SelectionReader::Conversion X11SelectionReader::Worker::convert(const QByteArray& target,
                                                                   const ChunkObserver& observer)
{
    Sink sink;
    if (observer)
        sink.take = [&observer](QByteArrayView chunk) {
            observer(chunk);
            return true;
        };
    return run(target, sink, true);
}

X11SelectionReader::Conversion X11SelectionReader::Worker::run(const QByteArray& target, const Sink& sink, bool keep)
{
    Conversion c = runConversion(target, sink, keep);
    if (c.status == Status::abandoned)
        m_overtaken = true;
    if (m_incrTransfer && c.status != Status::read)
        beginDrain(m_property);
    return c;
}

void X11SelectionReader::Worker::beginDrain(xcb_atom_t property)
{
    const auto now = Clock::now();
    m_drains.push_back(Drain{property, now, now + maxDrainTime});
    // A chunk may wait there unread.
    xcb_delete_property(m_connection, m_window, property);
    xcb_flush(m_connection);
}

xcb_atom_t X11SelectionReader::Worker::nextProperty()
{
    const auto now = Clock::now();
    const auto inactivity = std::chrono::milliseconds(m_inactivity.load());
    std::erase_if(m_drains, [&](const Drain& d) { return now >= d.until || now - d.lastChunk >= inactivity; });
    for (int tried = 0; tried < propertyCount; ++tried) {
        const xcb_atom_t p = m_properties[m_nextProperty];
        m_nextProperty = (m_nextProperty + 1) % propertyCount;
        if (std::ranges::none_of(m_drains, [p](const Drain& d) { return d.property == p; }))
            return p;
    }
    // Every property drains: the oldest gives its own up.
    const xcb_atom_t p = m_drains.front().property;
    m_drains.erase(m_drains.begin());
    return p;
}

X11SelectionReader::Conversion X11SelectionReader::Worker::runConversion(const QByteArray& target, const Sink& sink,
                                                                         bool keep)
{
    m_sinkSeen = 0;
    m_incrTransfer = false;
    Conversion result;
    if (changed()) {
        result.status = Status::abandoned;
        return result;
    }
    const auto start = Clock::now();
    const auto overall = start + std::chrono::milliseconds(m_overall.load());
    const auto inactivity = std::chrono::milliseconds(m_inactivity.load());
    const qint64 cap = m_byteCap.load();
    const auto until = [&](Clock::time_point from) { return std::min(overall, from + inactivity); };
    const auto ended = [&](Status timeout) {
        result.status = changed() ? Status::abandoned : timeout;
        result.data.clear();
        return result;
    };

    const xcb_atom_t targetAtom = atom(target, until(start));
    if (!targetAtom)
        return ended(Status::timedOut);
    m_property = nextProperty();
    xcb_delete_property(m_connection, m_window, m_property);
    m_selectionNotify.reset();
    m_awaitedTarget = targetAtom;
    m_convertSequence =
        xcb_convert_selection(m_connection, m_window, m_selection, targetAtom, m_property, m_ownerTime).sequence;
    // The server hands a conversion to whoever owns the selection as it gets there. One that got there before the
    // owner changed went to the session's owner, which answers it even after it lost the selection (a program
    // answers its requests in order before it hears of the loss): its answer is waited for while the owner lives.
    // One that got there after went to a later owner, whose answer is not this read's.
    if (!waitUntil(
            [&] {
                return m_selectionNotify.has_value() || m_stopping
                       || (changed() && (!askedOwnerBeforeChange() || !mayStillAnswer()));
            },
            until(start)))
        return ended(Status::timedOut);
    if (!m_selectionNotify || !askedOwnerBeforeChange() || m_stopping)
        return ended(Status::abandoned);
    if (m_selectionNotify->property == XCB_NONE) {
        result.status = Status::refused;
        return result;
    }

    const auto first = readProperty(result.data, cap, sink, keep, until(Clock::now()), result.peakBytes);
    if (!first)
        return ended(Status::timedOut);
    if (first->refused) {
        result.receivedBytes = first->totalBytes;
        result.status = Status::tooLarge;
        result.data.clear();
        return result;
    }
    result.receivedBytes = first->totalBytes;
    result.format = first->format;
    if (first->type != m_incrAtom) {
        if (!first->exists) {
            result.status = Status::refused;
            return result;
        }
        result.type = atomName(first->type, until(Clock::now()));
        if (first->totalBytes > cap) {
            result.status = Status::tooLarge;
            result.data.clear();
            return result;
        }
        result.status = Status::read;
        return result;
    }

    // INCR: the property's deletion above asked for the first chunk; each new value is one chunk, an empty one ends.
    // The notice's value is the owner's size hint: the buffer is made that size at once, at most the cap.
    result.data.clear();
    m_incrTransfer = true;
    if (const auto hint = m_incrHint; hint > 0) {
        if (!keep) {
            if (sink.expect && hint <= cap)
                sink.expect(hint);
        } else {
            result.data.reserve(qsizetype(std::min<qint64>(hint, cap)));
            result.peakBytes = std::max<qint64>(result.peakBytes, result.data.capacity());
        }
    }
    result.receivedBytes = 0;
    quint64 consumed = 0;
    xcb_atom_t type = XCB_NONE;
    auto lastProgress = Clock::now();
    for (;;) {
        if (!waitUntil([&] { return m_newValues > consumed || changed(); }, until(lastProgress)))
            return ended(Status::timedOut);
        if (changed())
            return ended(Status::abandoned);
        ++consumed;
        const qint64 before = result.receivedBytes;
        const auto chunk = readProperty(result.data, cap, sink, keep, until(Clock::now()), result.peakBytes);
        if (!chunk)
            return ended(Status::timedOut);
        if (chunk->refused) {
            // Stop taking chunks, as at the cap.
            result.receivedBytes = before + chunk->totalBytes;
            result.status = Status::tooLarge;
            result.data.clear();
            return result;
        }
        if (!chunk->exists)
            continue;  // a notice without a value: nothing to take
        result.receivedBytes = before + chunk->totalBytes;
        type = chunk->type;
        result.format = chunk->format;
        if (chunk->totalBytes == 0)
            break;
        if (result.receivedBytes > cap) {
            // Stop taking chunks: the owner's transfer runs into its own time-out.
            result.status = Status::tooLarge;
            result.data.clear();
            return result;
        }
        lastProgress = Clock::now();
    }
    result.type = atomName(type, until(Clock::now()));
    result.status = Status::read;
    // A hint beyond what came leaves room unused; giving it back shrinks in place.
    if (result.data.capacity() > result.data.size())
        result.data.squeeze();
    return result;
}

std::optional<qint64> X11SelectionReader::Worker::ownerPid()
{
    if (!m_sessionPid)
        m_sessionPid = askOwnerPid();
    return *m_sessionPid;
}

std::optional<qint64> X11SelectionReader::Worker::askOwnerPid()
{
    // The owner the count belongs to is known by its window: asking the server for the owner of the moment could
    // name the next one, and costs a round trip.
    if (!m_pidRequest && m_claimPid) {
        const auto claimed =
            claimedLocalPid(m_connection, m_sessionOwner, m_claimAtoms, [this](xcb_get_property_cookie_t cookie) {
                return reply<xcb_get_property_reply_t>(cookie, answerDeadline());
            });
        return claimed ? std::optional<qint64>(*claimed) : std::nullopt;
    }
    if (!m_pidRequest)
        return std::nullopt;
    const xcb_res_query_client_ids_cookie_t cookie{*m_pidRequest};
    m_pidRequest.reset();
    const auto ids = reply<xcb_res_query_client_ids_reply_t>(cookie, answerDeadline());
    if (!ids)
        return std::nullopt;
    if (const auto pid = localClientPid(*ids))
        return qint64(*pid);
    return std::nullopt;
}

}  // namespace qv::platform
