#include "ExplorerApp/MetadataReader.h"

#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "ExplorerCore/NativePath.h"
#include "MetadataProbe/MetadataProbe.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"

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

// The running program's folder as bytes, from the kernel's link rather than argv[0].
QByteArray metadataProgramFolder()
{
    QByteArray path(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), size_t(path.size()));
    if (n <= 0 || n >= path.size())
        return {};
    path.truncate(n);
    const qsizetype slash = path.lastIndexOf('/');
    return slash > 0 ? path.left(slash) : QByteArray();
}

bool metadataExists(const QByteArray& path)
{
    return ::access(path.constData(), F_OK) == 0;
}

// A file URI names an absolute path: a relative one (from a command line) is taken from the working folder.
QByteArray metadataAbsolute(const QString& path)
{
    const QByteArray native = explorer::native(path);
    if (native.startsWith('/'))
        return native;
    QByteArray folder(4096, '\0');
    if (!::getcwd(folder.data(), size_t(folder.size())))
        return native;
    folder.truncate(qsizetype(qstrlen(folder.constData())));
    return folder + '/' + native;
}

bool metadataIsRegularFile(const QString& path)
{
    struct stat st {};
    return ::stat(explorer::native(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

QString MetadataReader::ProbeUnavailable::message() const
{
    if (program.isEmpty())
        return u"no metadata probe (qv-metadata-probe) was found beside the program or in its build folder"_qs;
    return u"the metadata probe %1 cannot be started: %2"_qs.arg(program, qt_error_string(code));
}

QString MetadataReader::defaultProbe()
{
    const QString named = qEnvironmentVariable("QV_METADATA_PROBE");
    if (!named.isEmpty())
        return named;
    const QByteArray folder = metadataProgramFolder();
    if (folder.isEmpty())
        return {};
    const QByteArray beside = folder + "/qv-metadata-probe";
    if (metadataExists(beside))
        return FileNameCodec::decode(beside);
    // Run from the build tree: the build folder is the nearest one above that holds the build's source record, and
    // the probe lies where the build put it, named relative to that folder so that no object holds a checkout's path.
    for (QByteArray above = folder; !above.isEmpty(); above.truncate(std::max<qsizetype>(above.lastIndexOf('/'), 0))) {
        if (metadataExists(above + "/QvSourceDir.txt")) {
            const QByteArray built = above + "/" QV_METADATA_PROBE_BUILD_PATH;
            return metadataExists(built) ? FileNameCodec::decode(built) : QString();
        }
    }
    return {};
}

MetadataReader::Answer MetadataReader::read(const QString& path, ContentClass kind, const Options& options,
                                            std::stop_token stop)
{
    const char* probeKind = kind == ContentClass::image   ? "image"
                            : kind == ContentClass::audio ? "audio"
                            : kind == ContentClass::video ? "video"
                                                          : nullptr;
    // A FIFO, a device or a folder is never handed to a parser: reading it could block without end.
    if (!probeKind || !metadataIsRegularFile(path))
        return Metadata();
    const QString program = options.probe.isEmpty() ? defaultProbe() : options.probe;
    if (program.isEmpty())
        return Unexpected(ProbeUnavailable{{}, ENOENT});
    platform::ChildProcess::Options start;
    start.arguments = {QString::fromLatin1(probeKind), metadataprobe::MetadataProbe::uriOfPath(metadataAbsolute(path))};
    start.nullInput = true;
    const auto child = platform::ChildProcess::startAttached(program, start, options.resources);
    if (!child)
        return Unexpected(ProbeUnavailable{program, child.error().code});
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
        return Metadata();
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return Metadata();
    return fromJson(output);
}

IoJob<MetadataReader::Answer> MetadataReader::start(QString path, ContentClass kind, Options options)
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
