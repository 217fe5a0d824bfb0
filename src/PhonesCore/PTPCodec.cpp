#include "PhonesCore/PTPCodec.h"

#include <QDateTime>
#include <QTimeZone>

namespace qv::phonescore {

namespace {

using PtpError = PTPCodec::DecodeError;

void ptpAppendLe16(QByteArray& out, quint16 v)
{
    out.append(char(v & 0xFF));
    out.append(char(v >> 8));
}

void ptpAppendLe32(QByteArray& out, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

quint64 ptpReadLe(QByteArrayView bytes, int width)
{
    quint64 v = 0;
    for (int i = width - 1; i >= 0; --i)
        v = (v << 8) | quint8(bytes[i]);
    return v;
}

qint64 ptpFloorDiv(qint64 a, qint64 b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// Days from 1970-01-01 of a proleptic Gregorian date with a year 0 (Hinnant's days_from_civil). Months and days
// out of range roll over: month 13 is January of the next year, day 0 the last day of the month before.
qint64 ptpDaysFromCivil(qint64 year, qint64 month, qint64 day)
{
    const qint64 yearCarry = ptpFloorDiv(month - 1, 12);
    year += yearCarry;
    const qint64 m = month - 1 - 12 * yearCarry + 1;  // 1...12
    year -= m <= 2 ? 1 : 0;
    const qint64 era = ptpFloorDiv(year, 400);
    const qint64 yoe = year - era * 400;
    const qint64 doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468 + (day - 1);
}

// A signed decimal: an optional sign, then digits only (no blank, no other character).
std::optional<qint64> ptpDateField(QByteArrayView slice)
{
    qsizetype i = 0;
    bool negative = false;
    if (!slice.isEmpty() && (slice[0] == '+' || slice[0] == '-')) {
        negative = slice[0] == '-';
        i = 1;
    }
    if (i == slice.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < slice.size(); ++i) {
        if (slice[i] < '0' || slice[i] > '9')
            return std::nullopt;
        value = value * 10 + (slice[i] - '0');
    }
    return negative ? -value : value;
}

}  // namespace

// ---- records

std::optional<qint64> PTPCodec::ObjectInfo::size() const
{
    if (isFolder() || compressedSize == 0xFFFFFFFF)
        return std::nullopt;
    return qint64(compressedSize);
}

std::optional<WallClock::time_point> PTPCodec::ObjectInfo::modified() const
{
    return decodeDate(modificationDate);
}

PTPCodec::ObjectInfo PTPCodec::ObjectInfo::folder(const QString& name, quint32 storageID, quint32 parent)
{
    return ObjectInfo{storageID, Format::association, 0, parent, genericFolder, name, QString()};
}

PTPCodec::ObjectInfo PTPCodec::ObjectInfo::file(const QString& name, qint64 size, quint32 storageID, quint32 parent,
                                                quint16 format)
{
    const quint32 compressed = size < 0 ? 0 : size >= 0xFFFFFFFF ? 0xFFFFFFFF : quint32(size);
    return ObjectInfo{storageID, format, compressed, parent, 0, name, QString()};
}

std::optional<quint64> PTPCodec::StorageInfo::knownCapacity() const
{
    if (maxCapacity == 0 || maxCapacity == ~quint64(0))
        return std::nullopt;
    return maxCapacity;
}

std::optional<quint64> PTPCodec::StorageInfo::knownFree() const
{
    if (maxCapacity == 0 || freeSpace == ~quint64(0))
        return std::nullopt;
    return freeSpace;
}

bool PTPCodec::DeviceInfo::isMTP() const
{
    return vendorExtensionID == mtpVendorExtension
           || vendorExtensionDesc.toLower().contains(QLatin1StringView(mtpDescriptionToken));
}

// ---- reader

PTPCodec::Result<QByteArrayView> PTPCodec::Reader::bytes(qint64 count)
{
    // 64-bit arithmetic throughout: an offset moved past the end leaves nothing to read.
    const qint64 size = qint64(m_bytes.size());
    if (count < 0 || m_offset < 0 || m_offset > size || count > size - m_offset)
        return Unexpected(PtpError::truncated);
    const QByteArrayView out = m_bytes.sliced(qsizetype(m_offset), qsizetype(count));
    m_offset += count;
    return out;
}

PTPCodec::Result<quint16> PTPCodec::Reader::u16()
{
    const auto b = bytes(2);
    if (!b)
        return Unexpected(b.error());
    return quint16(ptpReadLe(*b, 2));
}

PTPCodec::Result<quint32> PTPCodec::Reader::u32()
{
    const auto b = bytes(4);
    if (!b)
        return Unexpected(b.error());
    return quint32(ptpReadLe(*b, 4));
}

PTPCodec::Result<quint64> PTPCodec::Reader::u64()
{
    const auto b = bytes(8);
    if (!b)
        return Unexpected(b.error());
    return ptpReadLe(*b, 8);
}

PTPCodec::Result<QList<quint32>> PTPCodec::Reader::u32Array()
{
    const qint64 start = m_offset;
    const auto count = u32();
    if (!count)
        return Unexpected(count.error());
    const auto block = bytes(qint64(*count) * 4);
    if (!block) {
        m_offset = start;
        return Unexpected(block.error());
    }
    QList<quint32> out;
    out.reserve(qsizetype(*count));
    for (qsizetype i = 0; i < block->size(); i += 4)
        out.append(quint32(ptpReadLe(block->sliced(i, 4), 4)));
    return out;
}

PTPCodec::Result<QList<quint16>> PTPCodec::Reader::u16Array()
{
    const qint64 start = m_offset;
    const auto count = u32();
    if (!count)
        return Unexpected(count.error());
    const auto block = bytes(qint64(*count) * 2);
    if (!block) {
        m_offset = start;
        return Unexpected(block.error());
    }
    QList<quint16> out;
    out.reserve(qsizetype(*count));
    for (qsizetype i = 0; i < block->size(); i += 2)
        out.append(quint16(ptpReadLe(block->sliced(i, 2), 2)));
    return out;
}

PTPCodec::Result<QString> PTPCodec::Reader::string()
{
    const qint64 start = m_offset;
    const auto count = bytes(1);
    if (!count)
        return Unexpected(count.error());
    const int units = quint8((*count)[0]);
    QList<char16_t> read;
    read.reserve(units);
    for (int i = 0; i < units; ++i) {
        const auto unit = u16();
        if (!unit) {
            m_offset = start;
            return Unexpected(unit.error());
        }
        read.append(*unit);
    }
    if (!read.isEmpty() && read.last() == 0)
        read.removeLast();
    // Ill-formed UTF-16 (a lone surrogate) becomes U+FFFD.
    QString text;
    text.reserve(read.size());
    for (qsizetype i = 0; i < read.size(); ++i) {
        const QChar c(read[i]);
        if (c.isHighSurrogate() && i + 1 < read.size() && QChar(read[i + 1]).isLowSurrogate()) {
            text.append(c);
            text.append(QChar(read[++i]));
        } else {
            text.append(c.isSurrogate() ? QChar(QChar::ReplacementCharacter) : c);
        }
    }
    return text;
}

// ---- containers

QByteArray PTPCodec::command(quint16 operation, const QList<quint32>& params)
{
    QByteArray out;
    out.reserve(12 + 4 * params.size());
    ptpAppendLe32(out, quint32(12 + 4 * params.size()));
    ptpAppendLe16(out, 1);
    ptpAppendLe16(out, operation);
    ptpAppendLe32(out, 0);
    for (const quint32 p : params)
        ptpAppendLe32(out, p);
    return out;
}

std::optional<PTPCodec::ResponseContainer> PTPCodec::response(QByteArrayView bytes)
{
    if (bytes.size() < 8)
        return std::nullopt;
    ResponseContainer r;
    r.code = quint16(ptpReadLe(bytes.sliced(6, 2), 2));
    for (qsizetype at = 12; at + 4 <= bytes.size(); at += 4)
        r.params.append(quint32(ptpReadLe(bytes.sliced(at, 4), 4)));
    return r;
}

// ---- strings

PTPCodec::Result<void> PTPCodec::appendString(QByteArray& buffer, const QString& text)
{
    if (text.isEmpty()) {
        buffer.append('\0');
        return {};
    }
    if (text.size() > maxStringUnits)
        return Unexpected(PtpError::stringTooLong);
    buffer.append(char(text.size() + 1));
    for (const QChar c : text)
        ptpAppendLe16(buffer, c.unicode());
    ptpAppendLe16(buffer, 0);
    return {};
}

PTPCodec::Result<QByteArray> PTPCodec::encodeString(const QString& text)
{
    QByteArray out;
    if (auto written = appendString(out, text); !written)
        return Unexpected(written.error());
    return out;
}

PTPCodec::Result<QString> PTPCodec::decodeString(QByteArrayView bytes)
{
    return Reader(bytes).string();
}

// ---- dates

std::optional<WallClock::time_point> PTPCodec::decodeDate(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    if (utf8.size() < 15 || utf8[8] != 'T')
        return std::nullopt;
    const QByteArrayView b(utf8);
    const auto year = ptpDateField(b.sliced(0, 4));
    const auto month = ptpDateField(b.sliced(4, 2));
    const auto day = ptpDateField(b.sliced(6, 2));
    const auto hour = ptpDateField(b.sliced(9, 2));
    const auto minute = ptpDateField(b.sliced(11, 2));
    const auto second = ptpDateField(b.sliced(13, 2));
    if (!year || !month || !day || !hour || !minute || !second)
        return std::nullopt;
    // Every component is at most four digits, so the sums below stay far inside 64 bits.
    const qint64 seconds = *hour * 3600 + *minute * 60 + *second;
    const qint64 carryDays = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    const qint64 secondOfDay = seconds - carryDays * 86400;
    const qint64 days = ptpDaysFromCivil(*year, *month, *day) + carryDays;
    // Only dates a time point holds (1677 to 2262) come out; the others would wrap into wrong ones.
    if (utf8.endsWith('Z'))
        return fromReferenceSeconds(double(days * 86400 + secondOfDay - kReferenceDateOffset.count()));
    // 1970-01-01 is Julian day 2440588.
    const QDate date = QDate::fromJulianDay(days + 2440588);
    const QTime time = QTime(0, 0).addSecs(int(secondOfDay));
    const QDateTime local(date, time, QTimeZone::systemTimeZone());
    if (!local.isValid())
        return std::nullopt;
    return fromReferenceSeconds(double(local.toMSecsSinceEpoch()) / 1000.0 - double(kReferenceDateOffset.count()));
}

// ---- datasets

PTPCodec::Result<QByteArray> PTPCodec::encodeObjectInfo(const ObjectInfo& info)
{
    QByteArray out;
    out.reserve(52 + 2 * 256);
    ptpAppendLe32(out, info.storageID);
    ptpAppendLe16(out, info.format);
    ptpAppendLe16(out, 0);  // protection status
    ptpAppendLe32(out, info.compressedSize);
    ptpAppendLe16(out, 0);  // thumb format
    for (int i = 0; i < 6; ++i)
        ptpAppendLe32(out, 0);  // thumb size, thumb width and height, image width, height and depth
    ptpAppendLe32(out, info.parent);
    ptpAppendLe16(out, info.associationType);
    ptpAppendLe32(out, 0);  // association description
    ptpAppendLe32(out, 0);  // sequence number
    if (auto r = appendString(out, info.filename); !r)
        return Unexpected(r.error());
    out.append('\0');  // capture date
    if (auto r = appendString(out, info.modificationDate); !r)
        return Unexpected(r.error());
    out.append('\0');  // keywords
    return out;
}

PTPCodec::Result<PTPCodec::ObjectInfo> PTPCodec::decodeObjectInfo(QByteArrayView bytes)
{
    Reader r(bytes);
    ObjectInfo info;
    const auto storage = r.u32();
    const auto format = storage ? r.u16() : Result<quint16>(Unexpected(storage.error()));
    const auto protection = format ? r.u16() : Result<quint16>(Unexpected(format.error()));
    const auto size = protection ? r.u32() : Result<quint32>(Unexpected(protection.error()));
    if (!size)
        return Unexpected(PtpError::truncated);
    r.seek(38);
    const auto parent = r.u32();
    const auto association = parent ? r.u16() : Result<quint16>(Unexpected(parent.error()));
    if (!association)
        return Unexpected(PtpError::truncated);
    r.seek(52);
    auto filename = r.string();
    if (!filename)
        return Unexpected(filename.error());
    info.storageID = *storage;
    info.format = *format;
    info.compressedSize = *size;
    info.parent = *parent;
    info.associationType = *association;
    info.filename = std::move(*filename);
    if (r.string()) {  // capture date, dropped
        if (auto modified = r.string())
            info.modificationDate = std::move(*modified);
    }
    return info;
}

PTPCodec::Result<PTPCodec::StorageInfo> PTPCodec::decodeStorageInfo(QByteArrayView bytes)
{
    Reader r(bytes);
    StorageInfo info;
    for (int i = 0; i < 3; ++i)  // storage type, file system type, access capability
        if (!r.u16())
            return Unexpected(PtpError::truncated);
    const auto capacity = r.u64();
    const auto free = capacity ? r.u64() : capacity;
    if (!free || !r.u32())  // free space in objects, dropped
        return Unexpected(PtpError::truncated);
    auto description = r.string();
    if (!description)
        return Unexpected(description.error());
    info.maxCapacity = *capacity;
    info.freeSpace = *free;
    info.storageDescription = std::move(*description);
    if (auto label = r.string())
        info.volumeLabel = std::move(*label);
    return info;
}

PTPCodec::Result<PTPCodec::DeviceInfo> PTPCodec::decodeDeviceInfo(QByteArrayView bytes)
{
    Reader r(bytes);
    DeviceInfo info;
    if (!r.u16())  // standard version
        return Unexpected(PtpError::truncated);
    const auto vendor = r.u32();
    if (!vendor || !r.u16())  // vendor extension version
        return Unexpected(PtpError::truncated);
    auto description = r.string();
    if (!description || !r.u16())  // functional mode
        return Unexpected(PtpError::truncated);
    const auto operations = r.u16Array();
    if (!operations)
        return Unexpected(operations.error());
    info.vendorExtensionID = *vendor;
    info.vendorExtensionDesc = std::move(*description);
    info.operations = QSet<quint16>(operations->begin(), operations->end());
    return info;
}

PTPCodec::Result<QList<quint32>> PTPCodec::decodeUInt32Array(QByteArrayView bytes)
{
    return Reader(bytes).u32Array();
}

PTPCodec::Result<quint64> PTPCodec::decodeUInt64(QByteArrayView bytes)
{
    return Reader(bytes).u64();
}

std::array<quint32, 4> PTPCodec::partialParams(quint32 handle, quint64 offset, quint32 length)
{
    return {handle, quint32(offset & 0xFFFFFFFF), quint32(offset >> 32), length};
}

}  // namespace qv::phonescore
