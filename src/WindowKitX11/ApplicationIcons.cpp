#include "WindowKitX11/ApplicationIcons.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QPainter>

#include "WindowKitX11/X11WindowService.h"

namespace qv::windowkit {

ApplicationIcons::ApplicationIcons(X11WindowService* service, platform::DesktopEntryIndex index)
    : m_service(service), m_index(std::move(index))
{
}

QImage ApplicationIcons::fitted(const QImage& image)
{
    QImage out(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    if (image.isNull())
        return out;
    const QImage scaled =
        image.size() == out.size() ? image : image.scaled(out.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&out);
    painter.drawImage(QPoint((kSide - scaled.width()) / 2, (kSide - scaled.height()) / 2), scaled);
    return out;
}

std::optional<QImage> ApplicationIcons::forDesktopId(const QString& id)
{
    if (id.isEmpty())
        return std::nullopt;
    if (const auto it = m_byId.constFind(id); it != m_byId.cend())
        return *it;
    m_index.refreshIfChanged();
    const auto entry = m_index.entry(id);
    if (!entry || entry->icon.isEmpty())
        return std::nullopt;
    // The entry format allows a file instead of a theme name.
    const QIcon icon = QDir::isAbsolutePath(entry->icon)
                           ? (QFileInfo(entry->icon).isFile() ? QIcon(entry->icon) : QIcon())
                           : QIcon::fromTheme(entry->icon);
    if (icon.isNull())
        return std::nullopt;
    const QImage rendered = icon.pixmap(QSize(kSide, kSide), 1.0).toImage();
    if (rendered.isNull())
        return std::nullopt;
    QImage image = fitted(rendered);
    m_byId.insert(id, image);
    return image;
}

std::optional<QImage> ApplicationIcons::forProcess(qint32 pid, const QList<WindowInfo>& windows)
{
    QList<quint32> own;
    for (const WindowInfo& window : windows) {
        if (window.handle.ownerPID != pid)
            continue;
        if (window.bundleID) {
            if (auto image = forDesktopId(*window.bundleID))
                return image;
        }
        if (window.handle.id)
            own.append(*window.handle.id);
    }
    if (!m_service)
        return std::nullopt;
    for (const quint32 window : std::as_const(own)) {
        if (const auto image = m_service->largestIcon(window))
            return fitted(*image);
    }
    return std::nullopt;
}

}  // namespace qv::windowkit
