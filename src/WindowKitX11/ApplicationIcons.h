#pragma once

#include <optional>

#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>

#include "Platform/DesktopEntryIndex.h"
#include "WindowKit/WindowInfo.h"

namespace qv::windowkit {

class X11WindowService;

/// Applications' icons at one size, for the panels that show them beside windows.
///
/// By desktop-file id: the entry's Icon (a theme name through `QIcon::fromTheme`, or an absolute file), rendered
/// at `kSide` × `kSide` and cached per id for the object's life; none, and nothing cached, when there is no entry,
/// it names no icon or the icon cannot be rendered. By process: the icon of the desktop entry of one of the
/// process's windows, else the largest _NET_WM_ICON of one of them, at the same size.
///
/// Needs a QGuiApplication. Main thread only.
class ApplicationIcons final {
public:
    static constexpr int kSide = 128;

    /// `service` reads the windows' own icons; without it (or once it is gone) only desktop entries are used.
    explicit ApplicationIcons(X11WindowService* service,
                              platform::DesktopEntryIndex index = platform::DesktopEntryIndex());

    std::optional<QImage> forDesktopId(const QString& id);
    /// `windows` may hold other processes' windows: only those of `pid` are looked at, in the given order.
    std::optional<QImage> forProcess(qint32 pid, const QList<WindowInfo>& windows);

    /// `image` scaled smoothly into a `kSide` square, centred, keeping its proportions.
    static QImage fitted(const QImage& image);

private:
    QPointer<X11WindowService> m_service;
    platform::DesktopEntryIndex m_index;
    QHash<QString, QImage> m_byId;
};

}  // namespace qv::windowkit
