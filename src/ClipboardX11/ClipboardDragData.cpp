#include "ClipboardX11/ClipboardDragData.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include "Clipboard/Paster.h"
#include "ClipboardX11/DraggedImageFile.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Foundation/Log.h"

namespace qv::clipboard {

namespace {

constexpr auto kUriList = "text/uri-list";

bool makePrivateDir(const QByteArray& path)
{
    return ::mkdir(path.constData(), 0700) == 0 || errno == EEXIST;
}

/// Writes all of `bytes` to a new file at `path`, never through a link and never over an existing file.
bool writeNew(const QString& path, const QByteArray& bytes)
{
    const int fd =
        ::open(qv::FileNameCodec::encode(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            ::unlink(qv::FileNameCodec::encode(path).constData());
            return false;
        }
        done += n;
    }
    return ::close(fd) == 0;
}

}  // namespace

DragFolder::~DragFolder()
{
    remove();
}

std::optional<QString> DragFolder::path()
{
    if (!m_path.isEmpty())
        return m_path;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.isEmpty() || !runtime.startsWith('/'))
        return std::nullopt;
    const QByteArray suite = runtime + "/quorvelle";
    const QByteArray drags = suite + "/drag";
    if (!makePrivateDir(suite) || !makePrivateDir(drags))
        return std::nullopt;
    QByteArray pattern = drags + "/XXXXXX";
    if (!::mkdtemp(pattern.data()))
        return std::nullopt;
    m_path = qv::FileNameCodec::decode(pattern);
    return m_path;
}

void DragFolder::remove()
{
    if (m_path.isEmpty())
        return;
    QDir(m_path).removeRecursively();
    m_path.clear();
}

std::unique_ptr<ClipboardDragData> ClipboardDragData::make(const QList<ClipboardItem>& items, DragImageFormat format,
                                                           std::shared_ptr<DragFolder> folder)
{
    if (items.isEmpty())
        return nullptr;
    std::unique_ptr<ClipboardDragData> data(new ClipboardDragData);
    data->m_format = format;
    data->m_folder = std::move(folder);
    QStringList texts;
    QList<QUrl> files;
    for (const ClipboardItem& item : items) {
        const ClipboardPayload& payload = item.payload();
        if (std::holds_alternative<payload::Oversized>(payload))
            return nullptr;
        if (const auto* text = std::get_if<payload::Text>(&payload))
            texts.append(text->text);
        else if (const auto* rich = std::get_if<payload::RichText>(&payload))
            texts.append(rich->plain);
        else if (const auto* list = std::get_if<payload::Files>(&payload); list && !list->urls.isEmpty())
            files.append(list->urls.constFirst());
        else if (const auto* image = std::get_if<payload::Image>(&payload))
            data->m_images.append(image->bytes);
    }
    if (!data->m_images.isEmpty())
        return data;
    if (!texts.isEmpty())
        data->setText(texts.join(u'\n'));
    else if (!files.isEmpty())
        data->setUrls(files);
    else
        return nullptr;
    return data;
}

QStringList ClipboardDragData::formats() const
{
    if (m_images.isEmpty())
        return QMimeData::formats();
    const auto type = ClipboardImageFormat::pasteboardType(m_images.constFirst());
    return {QString::fromLatin1(ClipboardImageFormat::mimeType(type)), QString::fromLatin1(kUriList)};
}

bool ClipboardDragData::hasFormat(const QString& mimeType) const
{
    return formats().contains(mimeType);
}

QVariant ClipboardDragData::retrieveData(const QString& mimeType, QMetaType type) const
{
    if (m_images.isEmpty())
        return QMimeData::retrieveData(mimeType, type);
    const QStringList offered = formats();
    if (mimeType == offered.constFirst())
        return m_images.constFirst();
    if (mimeType != QLatin1String(kUriList))
        return {};
    // Encoding waits for a target that wants a file.
    if (!m_wrote) {
        m_wrote = true;
        m_written = writeImages();
    }
    QVariantList urls;
    for (const QUrl& url : m_written)
        urls.append(url);
    return urls;
}

QList<QUrl> ClipboardDragData::writeImages() const
{
    const auto folder = m_folder ? m_folder->path() : std::nullopt;
    if (!folder) {
        qCWarning(lcClipboard).noquote() << QStringLiteral("arrasto de imagem: sem pasta para o arquivo");
        return {};
    }
    const QString name = L::string(QStringLiteral("clipboard.drag.imageName")) + DraggedImageFile::extension(m_format);
    QList<QUrl> urls;
    for (const QByteArray& bytes : m_images) {
        const auto encoded = DraggedImageFile::encode(bytes, m_format);
        if (!encoded) {
            qCWarning(lcClipboard).noquote() << QStringLiteral("arrasto de imagem: a imagem não pôde ser codificada");
            return {};
        }
        const QString path = DraggedImageFile::freeDestination(*folder + u'/' + name);
        if (!writeNew(path, *encoded)) {
            qCWarning(lcClipboard).noquote() << QStringLiteral("arrasto de imagem: arquivo não gravado: %1")
                                                    .arg(QString::fromLocal8Bit(strerror(errno)));
            return {};
        }
        urls.append(QUrl::fromLocalFile(path));
    }
    return urls;
}

}  // namespace qv::clipboard

#include "moc_ClipboardDragData.cpp"
