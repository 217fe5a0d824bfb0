#include "ExplorerApp/MetadataReader.h"

#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>

#include "ExplorerCore/NativePath.h"
#include "MetadataProbe/MetadataProbe.h"

namespace qv::explorerapp {

using explorer::ContentClass;
using explorer::Metadata;
using explorer::MetadataValue;

namespace {

// The attributes the probe may give, and the value type each must have.
enum class ProbeValueType { number, string, strings, date };

std::optional<ProbeValueType> probeValueType(const QString& key)
{
    namespace K = explorer::MetadataKey;
    const std::pair<const char*, ProbeValueType> known[] = {
        {K::pixelWidth, ProbeValueType::number},
        {K::pixelHeight, ProbeValueType::number},
        {K::resolutionWidthDPI, ProbeValueType::number},
        {K::resolutionHeightDPI, ProbeValueType::number},
        {K::acquisitionMake, ProbeValueType::string},
        {K::acquisitionModel, ProbeValueType::string},
        {K::contentCreationDate, ProbeValueType::date},
        {K::orientation, ProbeValueType::number},
        {K::profileName, ProbeValueType::string},
        {K::colorSpace, ProbeValueType::string},
        {K::bitsPerSample, ProbeValueType::number},
        {K::durationSeconds, ProbeValueType::number},
        {K::codecs, ProbeValueType::strings},
        {K::totalBitRate, ProbeValueType::number},
        {K::audioSampleRate, ProbeValueType::number},
        {K::audioChannelCount, ProbeValueType::number},
        {K::title, ProbeValueType::string},
        {K::authors, ProbeValueType::strings},
        {K::album, ProbeValueType::string},
    };
    for (const auto& [name, type] : known)
        if (key == QLatin1StringView(name))
            return type;
    return std::nullopt;
}

void endMetadataProbe(pid_t pid)
{
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
}

bool metadataIsRegularFile(const QString& path)
{
    struct stat st {};
    return ::stat(explorer::native(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

QString MetadataReader::defaultProbe()
{
    const QString named = QProcessEnvironment::systemEnvironment().value(u"QV_METADATA_PROBE"_qs);
    if (!named.isEmpty())
        return named;
    return QCoreApplication::applicationDirPath() + u"/qv-metadata-probe"_qs;
}

Metadata MetadataReader::read(const QString& path, ContentClass kind, const Options& options, std::stop_token stop)
{
    const char* probeKind = kind == ContentClass::image   ? "image"
                            : kind == ContentClass::audio ? "audio"
                            : kind == ContentClass::video ? "video"
                                                          : nullptr;
    // A FIFO, a device or a folder is never handed to a parser: reading it could block without end.
    if (!probeKind || !metadataIsRegularFile(path))
        return {};
    platform::ChildProcess::Options start;
    start.arguments = {QString::fromLatin1(probeKind), metadataprobe::MetadataProbe::uriOfPath(explorer::native(path))};
    start.nullInput = true;
    const auto child = platform::ChildProcess::startAttached(options.probe.isEmpty() ? defaultProbe() : options.probe,
                                                             start, options.resources);
    if (!child)
        return {};
    const pid_t pid = pid_t(child->pid);
    const SteadyNow now = options.now ? options.now : systemSteadyNow();
    const auto deadline = now() + std::max(options.limit, std::chrono::milliseconds(0));
    QByteArray output;
    bool complete = false;
    while (!stop.stop_requested()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now());
        if (left.count() <= 0)
            break;
        pollfd fd{child->output, POLLIN, 0};
        // Short waits, so that a raised stop token is seen soon.
        const int ready = ::poll(&fd, 1, int(std::min<qint64>(left.count(), 50)));
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        char buffer[16384];
        const ssize_t got = ::read(child->output, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            complete = got == 0;
            break;
        }
        output.append(buffer, qsizetype(got));
        if (output.size() > outputLimit)
            break;
    }
    ::close(child->output);
    if (!complete) {
        endMetadataProbe(pid);
        return {};
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    return fromJson(output);
}

IoJob<Metadata> MetadataReader::start(QString path, ContentClass kind, Options options)
{
    return runIo([path = std::move(path), kind, options = std::move(options)](std::stop_token stop) {
        return read(path, kind, options, stop);
    });
}

Metadata MetadataReader::fromJson(const QByteArray& json)
{
    Metadata metadata;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return metadata;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const auto type = probeValueType(it.key());
        if (!type)
            continue;
        const QJsonValue value = it.value();
        switch (*type) {
        case ProbeValueType::number:
            if (value.isDouble() && std::isfinite(value.toDouble()))
                metadata.emplace(it.key(), value.toDouble());
            break;
        case ProbeValueType::string:
            if (value.isString())
                metadata.emplace(it.key(), value.toString());
            break;
        case ProbeValueType::strings:
            if (value.isArray()) {
                QStringList texts;
                for (const QJsonValue& element : value.toArray())
                    if (element.isString())
                        texts.append(element.toString());
                metadata.emplace(it.key(), texts);
            }
            break;
        case ProbeValueType::date: {
            const double ms = value.toObject().value(u"date"_qs).toDouble(qQNaN());
            // Years 1 to 9999 at most: a wild number never reaches the clock's arithmetic.
            if (std::isfinite(ms) && std::abs(ms) < 253402300800000.0)
                metadata.emplace(it.key(), WallClock::time_point(std::chrono::duration_cast<WallClock::duration>(
                                               std::chrono::milliseconds(qint64(ms)))));
            break;
        }
        }
    }
    return metadata;
}

QByteArray MetadataReader::toJson(const Metadata& metadata)
{
    QJsonObject object;
    for (const auto& [key, value] : metadata) {
        if (const auto* text = std::get_if<QString>(&value))
            object.insert(key, *text);
        else if (const auto* number = std::get_if<double>(&value))
            object.insert(key, *number);
        else if (const auto* texts = std::get_if<QStringList>(&value))
            object.insert(key, QJsonArray::fromStringList(*texts));
        else if (const auto* date = std::get_if<WallClock::time_point>(&value))
            object.insert(key, std::chrono::duration<double>(date->time_since_epoch()).count());
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

}  // namespace qv::explorerapp
