#include "PaintApp/ScreenColorPicker.h"

#include <cmath>

#include <QCloseEvent>
#include <QColorSpace>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include "QuorvelleCore/Foundation/L.h"

namespace qv::paintapp {

ScreenColorPicker::ScreenColorPicker(QScreen* screen)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_screen(screen ? screen : screenUnderPointer())
{
    setObjectName(QStringLiteral("paint.screenColorPicker"));
    setAccessibleName(L::string(QStringLiteral("paint.command.pickScreenColor")));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::CrossCursor);
    setFocusPolicy(Qt::StrongFocus);
    if (m_screen) {
        // Taken before the picker shows, so that it never sees itself.
        const QPixmap shot = m_screen->grabWindow(0);
        m_shot = shot.toImage().convertToFormat(QImage::Format_RGB32);
        m_shot.setDevicePixelRatio(shot.devicePixelRatio());
        // An X screen carries no profile: its pixels are taken as sRGB.
        if (!m_shot.colorSpace().isValid())
            m_shot.setColorSpace(QColorSpace::SRgb);
        else if (m_shot.colorSpace() != QColorSpace::SRgb)
            m_shot.convertToColorSpace(QColorSpace::SRgb);
        setGeometry(m_screen->geometry());
    }
}

ScreenColorPicker::~ScreenColorPicker()
{
    end(std::nullopt);
}

QScreen* ScreenColorPicker::screenUnderPointer()
{
    if (QScreen* under = QGuiApplication::screenAt(QCursor::pos()))
        return under;
    return QGuiApplication::primaryScreen();
}

void ScreenColorPicker::begin()
{
    if (!m_screen || m_shot.isNull()) {
        end(std::nullopt);
        close();
        return;
    }
    // Placed on the screen first, so that full screen means that screen.
    setGeometry(m_screen->geometry());
    showFullScreen();
    raise();
    activateWindow();
    setFocus(Qt::OtherFocusReason);
}

std::optional<QColor> ScreenColorPicker::colorAt(QPointF point) const
{
    const double ratio = m_shot.devicePixelRatio();
    const double x = std::floor(point.x() * ratio);
    const double y = std::floor(point.y() * ratio);
    if (!(x >= 0 && y >= 0 && x < m_shot.width() && y < m_shot.height()))
        return std::nullopt;
    return m_shot.pixelColor(int(x), int(y));
}

void ScreenColorPicker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    painter.drawImage(QPointF(0, 0), m_shot);
}

void ScreenColorPicker::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    end(colorAt(event->position()));
    close();
}

void ScreenColorPicker::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    if (event->key() == Qt::Key_Escape) {
        end(std::nullopt);
        close();
    }
}

void ScreenColorPicker::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange)
        return;
    if (isActiveWindow()) {
        m_wasActive = true;
    } else if (m_wasActive && !m_ended) {
        // Another window took the focus: the pick is cancelled, as a system sampler would be.
        end(std::nullopt);
        close();
    }
}

void ScreenColorPicker::closeEvent(QCloseEvent* event)
{
    end(std::nullopt);
    QWidget::closeEvent(event);
}

void ScreenColorPicker::end(std::optional<QColor> color)
{
    if (m_ended)
        return;
    m_ended = true;
    Q_EMIT finished(color);
}

}  // namespace qv::paintapp

#include "moc_ScreenColorPicker.cpp"
