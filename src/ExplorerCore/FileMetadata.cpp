#include "ExplorerCore/FileMetadata.h"

#include <unicode/udat.h>
#include <unicode/unum.h>

#include <cmath>
#include <memory>

namespace qv::explorer {

namespace {

// 2^63: the first double beyond a signed 64-bit integer.
constexpr double kBeyond64Bits = 9223372036854775808.0;

struct CloseNumbers {
    void operator()(UNumberFormat* f) const { unum_close(f); }
};

// The locale's decimal formatter, grouping by the locale and rounding half to even.
class Numbers {
public:
    explicit Numbers(const QByteArray& locale)
    {
        UErrorCode status = U_ZERO_ERROR;
        m_format.reset(unum_open(UNUM_DECIMAL, nullptr, 0, locale.constData(), nullptr, &status));
        if (U_FAILURE(status))
            m_format.reset();
    }

    /// Empty when the value is not finite or cannot be formatted.
    QString text(double value, int minFraction = 0, int maxFraction = 0) const
    {
        if (!m_format || !std::isfinite(value))
            return {};
        unum_setAttribute(m_format.get(), UNUM_MIN_FRACTION_DIGITS, minFraction);
        unum_setAttribute(m_format.get(), UNUM_MAX_FRACTION_DIGITS, maxFraction);
        UChar buffer[128];
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length = unum_formatDouble(m_format.get(), value, buffer, 128, nullptr, &status);
        if (U_FAILURE(status) || length > 128)
            return {};
        return QString(reinterpret_cast<const QChar*>(buffer), length);
    }

private:
    std::unique_ptr<UNumberFormat, CloseNumbers> m_format;
};

QString longDate(WallClock::time_point when, const QByteArray& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    UDateFormat* format = udat_open(UDAT_SHORT, UDAT_LONG, locale.constData(), nullptr, 0, nullptr, 0, &status);
    if (U_FAILURE(status) || !format)
        return {};
    const UDate milliseconds =
        double(std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count());
    UChar buffer[256];
    const int32_t length = udat_format(format, milliseconds, buffer, 256, nullptr, &status);
    udat_close(format);
    if (U_FAILURE(status) || length > 256)
        return {};
    return QString(reinterpret_cast<const QChar*>(buffer), length);
}

class MetadataReader {
public:
    explicit MetadataReader(const Metadata& metadata) : m_metadata(metadata) {}

    template <class T>
    const T* get(const char* key) const
    {
        const auto it = m_metadata.find(QString::fromLatin1(key));
        return it == m_metadata.end() ? nullptr : std::get_if<T>(&it->second);
    }
    bool has(const char* key) const { return m_metadata.contains(QString::fromLatin1(key)); }
    std::optional<double> number(const char* key) const
    {
        const double* n = get<double>(key);
        return n ? std::optional(*n) : std::nullopt;
    }
    QString text(const char* key) const
    {
        const QString* t = get<QString>(key);
        return t ? *t : QString();
    }
    /// A text as one element or a list as it is, joined with ", ".
    QString joined(const char* key) const
    {
        if (const QString* t = get<QString>(key))
            return *t;
        if (const QStringList* l = get<QStringList>(key))
            return l->join(QStringLiteral(", "));
        return {};
    }

private:
    const Metadata& m_metadata;
};

// White space of the camera fields: space separators and the tab, not line breaks.
QString trimmedSpaces(const QString& text)
{
    const auto blank = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && blank(text[from]))
        ++from;
    while (to > from && blank(text[to - 1]))
        --to;
    return text.mid(from, to - from);
}

double roundedAway(double value)
{
    return std::round(value);
}

QString duration(double seconds)
{
    if (!std::isfinite(seconds) || std::abs(seconds) >= kBeyond64Bits)
        return {};
    const auto total = qint64(roundedAway(seconds));
    if (total < 0)
        return {};
    const qint64 s = total % 60;
    if (total < 3600)
        return QStringLiteral("%1:%2").arg(total / 60).arg(s, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2:%3")
        .arg(total / 3600)
        .arg((total / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(s, 2, 10, QLatin1Char('0'));
}

QString bitRate(double rate, const Numbers& numbers)
{
    // A negative rate is damage in the file, never a rate (nor "-0 kbps").
    if (!std::isfinite(rate) || rate < 0)
        return {};
    if (rate >= 1'000'000) {
        const QString text = numbers.text(rate / 1'000'000, 0, 1);
        return text.isEmpty() ? text : text + QStringLiteral(" Mbps");
    }
    const QString text = numbers.text(roundedAway(rate / 1000));
    return text.isEmpty() ? text : text + QStringLiteral(" kbps");
}

}  // namespace

QList<MetadataLine> FileMetadata::lines(const Metadata& metadata, ContentClass kind, const QLocale& locale,
                                        const Translate& translate)
{
    static const std::map<ContentClass, QStringList> kLineKeys{
        {ContentClass::image,
         {u"dimensions"_qs, u"dpi"_qs, u"camera"_qs, u"captureDate"_qs, u"orientation"_qs, u"colorProfile"_qs,
          u"bitDepth"_qs}},
        {ContentClass::audio,
         {u"duration"_qs, u"codecs"_qs, u"bitRate"_qs, u"sampleRate"_qs, u"channels"_qs, u"title"_qs, u"artist"_qs,
          u"album"_qs, u"genre"_qs, u"track"_qs, u"year"_qs}},
        {ContentClass::video,
         {u"duration"_qs, u"codecs"_qs, u"dimensions"_qs, u"bitRate"_qs, u"sampleRate"_qs, u"channels"_qs, u"title"_qs,
          u"artist"_qs, u"album"_qs, u"genre"_qs, u"track"_qs, u"year"_qs}},
        {ContentClass::document, {u"title"_qs, u"authors"_qs, u"pages"_qs, u"creator"_qs, u"keywords"_qs}},
    };
    const auto keys = kLineKeys.find(kind);
    if (keys == kLineKeys.end())
        return {};
    const QByteArray id = locale.name().toLatin1();
    const Numbers numbers(id);
    const MetadataReader r(metadata);
    // Counts come from the file: a negative one is no count.
    const auto count = [&](const char* key) {
        const auto n = r.number(key);
        return n && *n >= 0 ? numbers.text(*n) : QString();
    };
    const auto value = [&](const QString& line) -> QString {
        using namespace MetadataKey;
        if (line == u"title")
            return r.text(title);
        if (line == u"authors" || line == u"artist")
            return r.joined(authors);
        if (line == u"pages")
            return count(numberOfPages);
        if (line == u"creator")
            return r.text(creator);
        if (line == u"keywords")
            return r.joined(keywords);
        if (line == u"codecs")
            return r.joined(codecs);
        if (line == u"album")
            return r.text(album);
        if (line == u"genre")
            return r.text(musicalGenre);
        if (line == u"channels")
            return count(audioChannelCount);
        if (line == u"track")
            return count(audioTrackNumber);
        if (line == u"year") {
            const auto year = r.number(recordingYear);
            if (!year || !std::isfinite(*year) || std::abs(*year) >= kBeyond64Bits)
                return {};
            return QString::number(qint64(std::trunc(*year)));
        }
        if (line == u"dimensions") {
            const auto w = r.number(pixelWidth);
            const auto h = r.number(pixelHeight);
            if (!w || !h || !(*w > 0) || !(*h > 0))
                return {};
            const QString width = numbers.text(*w);
            const QString height = numbers.text(*h);
            return width.isEmpty() || height.isEmpty() ? QString() : width + QStringLiteral(" × ") + height;
        }
        if (line == u"dpi") {
            const auto horizontal = r.number(resolutionWidthDPI);
            const auto vertical = r.number(resolutionHeightDPI);
            const auto leading = horizontal ? horizontal : vertical;
            if (!leading || !(*leading > 0))
                return {};
            QString text = numbers.text(*leading);
            if (text.isEmpty())
                return {};
            if (vertical && *vertical != *leading)
                text += QStringLiteral(" × ") + numbers.text(*vertical);
            return text + QStringLiteral(" dpi");
        }
        if (line == u"camera") {
            const QString make = trimmedSpaces(r.text(acquisitionMake));
            const QString model = trimmedSpaces(r.text(acquisitionModel));
            if (make.isEmpty() || model.isEmpty())
                return make.isEmpty() ? model : make;
            if (model.toLower().startsWith(make.toLower()))
                return model;
            return make + u' ' + model;
        }
        if (line == u"captureDate") {
            const auto* date = r.get<WallClock::time_point>(contentCreationDate);
            return date ? longDate(*date, id) : QString();
        }
        if (line == u"orientation") {
            if (const auto o = r.number(orientation))
                return translate(*o != 0 ? u"explorer.details.portrait"_qs : u"explorer.details.landscape"_qs);
            const auto w = r.number(pixelWidth);
            const auto h = r.number(pixelHeight);
            if (!w || !h || !(*w != *h))
                return {};
            return translate(*w > *h ? u"explorer.details.landscape"_qs : u"explorer.details.portrait"_qs);
        }
        if (line == u"colorProfile") {
            if (r.get<QString>(profileName))
                return r.text(profileName);
            return r.text(colorSpace);
        }
        if (line == u"bitDepth")
            return count(bitsPerSample);
        if (line == u"duration") {
            const auto seconds = r.number(durationSeconds);
            return seconds ? duration(*seconds) : QString();
        }
        if (line == u"bitRate") {
            const auto rate = r.has(totalBitRate) ? r.number(totalBitRate) : r.number(audioBitRate);
            return rate ? bitRate(*rate, numbers) : QString();
        }
        if (line == u"sampleRate") {
            const auto rate = r.number(audioSampleRate);
            if (!rate || !(*rate >= 0))
                return {};
            const QString text = numbers.text(*rate / 1000, 0, 1);
            return text.isEmpty() ? text : text + QStringLiteral(" kHz");
        }
        return {};
    };
    QList<MetadataLine> lines;
    for (const QString& line : keys->second)
        if (const QString v = value(line); !v.isEmpty())
            lines.append(MetadataLine{QStringLiteral("explorer.details.") + line, v});
    return lines;
}

}  // namespace qv::explorer
