#include <cmath>

#include <QJsonArray>

#include "MetadataProbe/MetadataProbe.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

namespace qv::metadataprobe {

namespace {

// Bit rates and rates beyond this are no real stream's; a damaged header's numbers are dropped.
constexpr double kLargestRate = 1e12;

struct MediaProbeInput {
    AVFormatContext* context = nullptr;
    ~MediaProbeInput()
    {
        if (context)
            avformat_close_input(&context);
    }
};

}  // namespace

QJsonObject MetadataProbe::media(const QByteArray& path)
{
    QJsonObject out;
    av_log_set_level(AV_LOG_QUIET);
    MediaProbeInput input;
    if (avformat_open_input(&input.context, path.constData(), nullptr, nullptr) < 0 || !input.context)
        return out;
    if (avformat_find_stream_info(input.context, nullptr) < 0)
        return out;
    const AVFormatContext* context = input.context;
    if (context->duration != AV_NOPTS_VALUE && context->duration >= 0)
        out.insert(u"kMDItemDurationSeconds"_qs, double(context->duration) / AV_TIME_BASE);

    QJsonArray codecs;
    double rateSum = 0;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* stream = context->streams[i];
        const AVCodecParameters* codec = stream->codecpar;
        if (!codec || (stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            continue;
        codecs.append(codecCode(codec->codec_tag, QString::fromLatin1(avcodec_get_name(codec->codec_id))));
        if (codec->codec_type == AVMEDIA_TYPE_AUDIO) {
            if (codec->sample_rate > 0 && codec->sample_rate < kLargestRate)
                out.insert(u"kMDItemAudioSampleRate"_qs, codec->sample_rate);
            if (codec->ch_layout.nb_channels > 0 && codec->ch_layout.nb_channels <= 1024)
                out.insert(u"kMDItemAudioChannelCount"_qs, codec->ch_layout.nb_channels);
        } else if (codec->codec_type == AVMEDIA_TYPE_VIDEO && codec->width > 0 && codec->height > 0) {
            out.insert(u"kMDItemPixelWidth"_qs, codec->width);
            out.insert(u"kMDItemPixelHeight"_qs, codec->height);
        }
        if (codec->bit_rate > 0 && double(codec->bit_rate) < kLargestRate)
            rateSum += double(codec->bit_rate);
    }
    if (!codecs.isEmpty())
        out.insert(u"kMDItemCodecs"_qs, codecs);
    if (rateSum > 0)
        out.insert(u"kMDItemTotalBitRate"_qs, rateSum);

    QList<QPair<QString, QString>> tags;
    const AVDictionaryEntry* tag = nullptr;
    while ((tag = av_dict_get(context->metadata, "", tag, AV_DICT_IGNORE_SUFFIX)))
        tags.append({QString::fromUtf8(tag->key), QString::fromUtf8(tag->value)});
    const QJsonObject common = commonTags(tags);
    for (auto it = common.begin(); it != common.end(); ++it)
        out.insert(it.key(), it.value());
    return out;
}

}  // namespace qv::metadataprobe
