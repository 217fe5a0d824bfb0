#include "WindowKitX11/X11InputStrip.h"

#include <cstring>

#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include "PlatformX11/PixelScale.h"

namespace qv::windowkit {

namespace {

// Glyphs of the X cursor font (the left-right and up-down double arrows); each mask is the next glyph.
constexpr quint16 kHorizontalArrowGlyph = 108;
constexpr quint16 kVerticalArrowGlyph = 116;

xcb_connection_t* inputStripQtConnection()
{
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

}  // namespace

std::unique_ptr<X11InputStrip> X11InputStrip::create(QObject* parent)
{
    if (!inputStripQtConnection())
        return nullptr;
    return std::unique_ptr<X11InputStrip>(new X11InputStrip(parent));
}

X11InputStrip::X11InputStrip(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("dividerInputWindow"));
    xcb_connection_t* c = inputStripQtConnection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;

    static constexpr char kFontName[] = "cursor";
    const xcb_font_t font = xcb_generate_id(c);
    xcb_open_font(c, font, std::strlen(kFontName), kFontName);
    const quint16 glyphs[2] = {kHorizontalArrowGlyph, kVerticalArrowGlyph};
    for (int i = 0; i < 2; ++i) {
        m_cursors[i] = xcb_generate_id(c);
        xcb_create_glyph_cursor(c, m_cursors[i], font, font, glyphs[i], glyphs[i] + 1, 0, 0, 0, 0xffff, 0xffff, 0xffff);
    }
    xcb_close_font(c, font);

    m_window = xcb_generate_id(c);
    // Values in the order of their mask bits.
    const quint32 values[] = {
        1, XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_BUTTON_MOTION, m_cursors[0]};
    xcb_create_window(c, 0, m_window, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                      XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK | XCB_CW_CURSOR, values);
    xcb_flush(c);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11InputStrip::~X11InputStrip()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
    if (xcb_connection_t* c = inputStripQtConnection()) {
        xcb_destroy_window(c, m_window);
        xcb_free_cursor(c, m_cursors[0]);
        xcb_free_cursor(c, m_cursors[1]);
        xcb_flush(c);
    }
}

void X11InputStrip::setGeometry(const QRect& frame)
{
    xcb_connection_t* c = inputStripQtConnection();
    const auto root = PixelScale::fromApplication().toRoot(QRectF(frame));
    if (!c || !root)
        return;
    const quint32 values[] = {quint32(root->x()), quint32(root->y()), quint32(root->width()), quint32(root->height())};
    xcb_configure_window(c, m_window,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    xcb_flush(c);
}

void X11InputStrip::setCursor(ResizeCursor cursor)
{
    xcb_connection_t* c = inputStripQtConnection();
    if (!c || cursor == m_cursor)
        return;
    m_cursor = cursor;
    const quint32 glyphCursor = m_cursors[cursor == ResizeCursor::leftRight ? 0 : 1];
    xcb_change_window_attributes(c, m_window, XCB_CW_CURSOR, &glyphCursor);
    xcb_flush(c);
}

void X11InputStrip::show()
{
    xcb_connection_t* c = inputStripQtConnection();
    if (!c)
        return;
    const quint32 above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(c, m_window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_map_window(c, m_window);
    xcb_flush(c);
    m_shown = true;
}

void X11InputStrip::hide()
{
    xcb_connection_t* c = inputStripQtConnection();
    if (!c)
        return;
    xcb_unmap_window(c, m_window);
    xcb_flush(c);
    m_shown = false;
}

bool X11InputStrip::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != QByteArrayLiteral("xcb_generic_event_t"))
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const PixelScale scale = PixelScale::fromApplication();
    switch (event->response_type & 0x7f) {
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE: {
        // Press and release share one layout.
        const auto* button = reinterpret_cast<const xcb_button_press_event_t*>(event);
        if (button->event != m_window)
            return false;
        if (button->detail == XCB_BUTTON_INDEX_1) {
            if ((event->response_type & 0x7f) == XCB_BUTTON_PRESS)
                Q_EMIT pressed(scale.toLogical(QPointF(button->root_x, button->root_y)));
            else
                Q_EMIT released();
        }
        return true;
    }
    case XCB_MOTION_NOTIFY: {
        const auto* motion = reinterpret_cast<const xcb_motion_notify_event_t*>(event);
        if (motion->event != m_window)
            return false;
        if (motion->state & XCB_BUTTON_MASK_1)
            Q_EMIT dragged(scale.toLogical(QPointF(motion->root_x, motion->root_y)));
        return true;
    }
    default:
        return false;
    }
}

}  // namespace qv::windowkit

#include "moc_X11InputStrip.cpp"
