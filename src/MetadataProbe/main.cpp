// qv-metadata-probe KIND URI: prints the metadata of one file as a JSON object on standard output. KIND is
// image, audio or video; URI is a file:// URI of the name's percent-encoded bytes. Exits 0 after printing
// (an empty object when nothing was found), 2 for a wrong command line.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QString>

#include "ImageIO/ImageMetadata.h"
#include "MetadataProbe/MetadataProbe.h"

namespace {

// An image header and its metadata lie near the start; a bigger file is read only this far.
constexpr qint64 kProbeReadLimit = 64LL << 20;

// Only regular files are read: a FIFO or a device would block the probe or never end.
QByteArray probeReadRegularFile(const QByteArray& path)
{
    QByteArray bytes;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return bytes;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        bytes.resize(qsizetype(std::min<qint64>(std::max<qint64>(st.st_size, 0), kProbeReadLimit)));
        qsizetype filled = 0;
        while (filled < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
            if (n <= 0)
                break;
            filled += n;
        }
        bytes.truncate(filled);
    }
    ::close(fd);
    return bytes;
}

bool probeIsRegular(const QByteArray& path)
{
    struct stat st {};
    return ::stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

int main(int argc, char** argv)
{
    using qv::metadataprobe::MetadataProbe;
    if (argc != 3)
        return 2;
    // Image readers come from Qt's plugins, found through the application.
    QCoreApplication application(argc, argv);
    const QString kind = QString::fromLatin1(argv[1]);
    const auto path = MetadataProbe::pathOfUri(QString::fromLatin1(argv[2]));
    if (!path || (kind != u"image" && kind != u"audio" && kind != u"video"))
        return 2;
    QJsonObject values;
    if (probeIsRegular(*path)) {
        if (kind == u"image")
            values = MetadataProbe::image(probeReadRegularFile(*path));
        else
            values = MetadataProbe::media(*path);
    }
    const QByteArray json = QJsonDocument(values).toJson(QJsonDocument::Compact);
    if (std::fwrite(json.constData(), 1, size_t(json.size()), stdout) != size_t(json.size())
        || std::fflush(stdout) != 0)
        return 1;
    return 0;
}
