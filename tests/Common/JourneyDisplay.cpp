#include "Common/JourneyDisplay.h"

#include <array>

#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include "PlatformX11/XcbConnection.h"

namespace qv::test {
namespace {

using platform::XcbConnection;

/// Replies come at once from a display nobody blocks; the bound is for a loaded machine and failing tests.
XcbConnection::Deadline displayDeadline()
{
    return XcbConnection::Deadline::fromNow(std::chrono::seconds(30));
}

/// The key names a combination may use beside single characters, as X names their symbols.
quint32 namedKeysym(const QString& name)
{
    static const QHash<QString, quint32> names{
        {QStringLiteral("return"), 0xff0d},    {QStringLiteral("enter"), 0xff0d},  {QStringLiteral("escape"), 0xff1b},
        {QStringLiteral("backspace"), 0xff08}, {QStringLiteral("tab"), 0xff09},    {QStringLiteral("delete"), 0xffff},
        {QStringLiteral("home"), 0xff50},      {QStringLiteral("left"), 0xff51},   {QStringLiteral("up"), 0xff52},
        {QStringLiteral("right"), 0xff53},     {QStringLiteral("down"), 0xff54},   {QStringLiteral("prior"), 0xff55},
        {QStringLiteral("pageup"), 0xff55},    {QStringLiteral("next"), 0xff56},   {QStringLiteral("pagedown"), 0xff56},
        {QStringLiteral("end"), 0xff57},       {QStringLiteral("insert"), 0xff63}, {QStringLiteral("menu"), 0xff67},
        {QStringLiteral("space"), 0x20},       {QStringLiteral("plus"), 0x2b},     {QStringLiteral("minus"), 0x2d},
        {QStringLiteral("equal"), 0x3d},       {QStringLiteral("comma"), 0x2c},    {QStringLiteral("period"), 0x2e},
        {QStringLiteral("slash"), 0x2f},       {QStringLiteral("ctrl"), 0xffe3},   {QStringLiteral("control"), 0xffe3},
        {QStringLiteral("shift"), 0xffe1},     {QStringLiteral("alt"), 0xffe9},    {QStringLiteral("super"), 0xffeb},
    };
    const QString lower = name.toLower();
    if (const auto found = names.constFind(lower); found != names.cend())
        return *found;
    // F1 to F12.
    if (lower.size() >= 2 && lower.size() <= 3 && lower.startsWith(u'f')) {
        bool ok = false;
        const int number = lower.mid(1).toInt(&ok);
        if (ok && number >= 1 && number <= 12)
            return 0xffbe + quint32(number - 1);
    }
    return 0;
}

/// X's symbol for a character: Latin-1 as itself, the rest in the Unicode block.
quint32 characterKeysym(char32_t character)
{
    if (character == U'\n')
        return 0xff0d;
    if (character == U'\t')
        return 0xff09;
    if ((character >= 0x20 && character <= 0x7e) || (character >= 0xa0 && character <= 0xff))
        return quint32(character);
    return 0x01000000u | quint32(character);
}

}  // namespace

std::unique_ptr<JourneyDisplay> JourneyDisplay::open(QString* problem)
{
    auto fail = [problem](const QString& why) {
        if (problem)
            *problem = why;
        return nullptr;
    };
    auto opened = XcbConnection::open();
    if (!opened)
        return fail(QStringLiteral("no X display (xcb error %1)").arg(opened.error()));
    std::unique_ptr<XcbConnection> connection = std::move(*opened);
    // The test's own connection serves no window: its waits may last as long as a journey's.
    connection->setWaitBound(std::chrono::seconds(30));
    if (!connection->extension(&xcb_test_id, displayDeadline()))
        return fail(QStringLiteral("the X server has no XTest"));
    const xcb_query_extension_reply_t* damage = connection->extension(&xcb_damage_id, displayDeadline());
    if (!damage)
        return fail(QStringLiteral("the X server has no DAMAGE"));
    const auto version = connection->reply<xcb_damage_query_version_reply_t>(
        xcb_damage_query_version(connection->raw(), XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION),
        displayDeadline());
    if (!version)
        return fail(QStringLiteral("the X server did not answer DAMAGE's version"));
    return std::unique_ptr<JourneyDisplay>(new JourneyDisplay(std::move(connection), damage->first_event));
}

JourneyDisplay::JourneyDisplay(std::unique_ptr<platform::XcbConnection> connection, quint8 damageEvent)
    : m_c(std::move(connection))
{
    m_events = m_c->addEventHandler([this, damageEvent](const xcb_generic_event_t& event) {
        // The damage is taken off, so that the window's next repaint is reported again.
        if ((event.response_type & 0x7f) == damageEvent + XCB_DAMAGE_NOTIFY) {
            const auto& notify = reinterpret_cast<const xcb_damage_notify_event_t&>(event);
            xcb_damage_subtract(m_c->raw(), notify.damage, XCB_NONE, XCB_NONE);
            m_c->flush();
        }
        Q_EMIT this->event();
    });
    // The window manager's list of windows and the active window change on the root.
    const quint32 mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(m_c->raw(), m_c->root(), XCB_CW_EVENT_MASK, &mask);
    m_c->flush();
}

JourneyDisplay::~JourneyDisplay()
{
    for (const quint8 key : std::as_const(m_held))
        fake(XCB_KEY_RELEASE, key);
    // Borrowed keys go back to having no symbol, as they were.
    const xcb_setup_t* setup = xcb_get_setup(m_c->raw());
    const auto mapping = m_c->reply<xcb_get_keyboard_mapping_reply_t>(
        xcb_get_keyboard_mapping(m_c->raw(), setup->min_keycode, 1), displayDeadline());
    if (mapping) {
        const QList<quint32> none(mapping->keysyms_per_keycode, 0);
        for (const quint8 key : std::as_const(m_borrowed))
            xcb_change_keyboard_mapping(m_c->raw(), 1, key, mapping->keysyms_per_keycode, none.constData());
    }
    for (const quint32 damage : std::as_const(m_damaged))
        xcb_damage_destroy(m_c->raw(), damage);
    m_c->sync(displayDeadline());
}

quint32 JourneyDisplay::atom(const char* name)
{
    const QByteArray key(name);
    if (const auto found = m_atoms.constFind(key); found != m_atoms.cend())
        return *found;
    const std::array<const char*, 1> names{name};
    const quint32 value = m_c->internAtoms(names, displayDeadline()).value(0);
    if (value != 0)
        m_atoms.insert(key, value);
    return value;
}

void JourneyDisplay::fake(quint8 type, quint8 detail, QPoint at)
{
    xcb_test_fake_input(m_c->raw(), type, detail, XCB_CURRENT_TIME, type == XCB_MOTION_NOTIFY ? m_c->root() : XCB_NONE,
                        qint16(at.x()), qint16(at.y()), 0);
}

void JourneyDisplay::settle()
{
    // Once the server answered a round trip, it has delivered the input before it.
    m_c->sync(displayDeadline());
}

void JourneyDisplay::moveTo(QPoint at)
{
    fake(XCB_MOTION_NOTIFY, 0, at);
    settle();
}

void JourneyDisplay::click(QPoint at, int button)
{
    fake(XCB_MOTION_NOTIFY, 0, at);
    fake(XCB_BUTTON_PRESS, quint8(button));
    fake(XCB_BUTTON_RELEASE, quint8(button));
    settle();
}

void JourneyDisplay::doubleClick(QPoint at)
{
    fake(XCB_MOTION_NOTIFY, 0, at);
    for (int i = 0; i < 2; ++i) {
        fake(XCB_BUTTON_PRESS, 1);
        fake(XCB_BUTTON_RELEASE, 1);
    }
    settle();
}

void JourneyDisplay::press(int button)
{
    fake(XCB_BUTTON_PRESS, quint8(button));
    settle();
}

void JourneyDisplay::release(int button)
{
    fake(XCB_BUTTON_RELEASE, quint8(button));
    settle();
}

void JourneyDisplay::drag(QPoint from, QPoint to)
{
    fake(XCB_MOTION_NOTIFY, 0, from);
    fake(XCB_BUTTON_PRESS, 1);
    // In steps, so that the program sees the pointer leave the press's spot before it reaches the target.
    constexpr int kSteps = 12;
    for (int step = 1; step <= kSteps; ++step)
        fake(XCB_MOTION_NOTIFY, 0, from + (to - from) * step / kSteps);
    fake(XCB_BUTTON_RELEASE, 1);
    settle();
}

std::optional<std::pair<quint8, bool>> JourneyDisplay::keyFor(quint32 keysym)
{
    const xcb_setup_t* setup = xcb_get_setup(m_c->raw());
    const int first = setup->min_keycode;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    const auto mapping = m_c->reply<xcb_get_keyboard_mapping_reply_t>(
        xcb_get_keyboard_mapping(m_c->raw(), quint8(first), quint8(count)), displayDeadline());
    if (!mapping || mapping->keysyms_per_keycode == 0)
        return std::nullopt;
    const int per = mapping->keysyms_per_keycode;
    const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(mapping.get());
    std::optional<quint8> spare;
    for (int key = 0; key < count; ++key) {
        bool empty = true;
        for (int column = 0; column < per; ++column) {
            const xcb_keysym_t symbol = symbols[key * per + column];
            empty = empty && symbol == 0;
            // The first two columns are the key alone and with Shift.
            if (symbol == keysym && column < 2)
                return std::pair{quint8(first + key), column == 1};
        }
        if (empty)
            spare = quint8(first + key);
    }
    if (!spare)
        return std::nullopt;
    // The program reads the new map before the press that follows it on the same connection; the key keeps its
    // symbol until the end, so a program that reads the map late still finds it.
    const QList<quint32> symbol(per, keysym);
    xcb_change_keyboard_mapping(m_c->raw(), 1, *spare, quint8(per), symbol.constData());
    m_borrowed.append(*spare);
    settle();
    return std::pair{*spare, false};
}

bool JourneyDisplay::keys(const QString& combination)
{
    QStringList parts = combination.split(u'+');
    // "ctrl++" names the plus key.
    if (combination.endsWith(QStringLiteral("++")))
        parts = combination.chopped(2).split(u'+') << QStringLiteral("plus");
    QList<std::pair<quint8, bool>> keys;
    for (const QString& part : std::as_const(parts)) {
        const quint32 keysym = part.size() == 1 ? characterKeysym(part.at(0).unicode()) : namedKeysym(part);
        if (keysym == 0)
            return false;
        const auto key = keyFor(keysym);
        if (!key)
            return false;
        keys.append(*key);
    }
    const auto shift = keyFor(0xffe1);
    if (!shift)
        return false;
    // A key that only Shift reaches is pressed with Shift.
    const bool addShift = keys.constLast().second;
    if (addShift)
        fake(XCB_KEY_PRESS, shift->first);
    for (const auto& key : std::as_const(keys))
        fake(XCB_KEY_PRESS, key.first);
    for (auto key = keys.crbegin(); key != keys.crend(); ++key)
        fake(XCB_KEY_RELEASE, key->first);
    if (addShift)
        fake(XCB_KEY_RELEASE, shift->first);
    settle();
    return true;
}

bool JourneyDisplay::holdKey(const QString& name)
{
    return fakeNamed(XCB_KEY_PRESS, name);
}

bool JourneyDisplay::letGoKey(const QString& name)
{
    return fakeNamed(XCB_KEY_RELEASE, name);
}

bool JourneyDisplay::fakeNamed(quint8 type, const QString& name)
{
    const quint32 keysym = namedKeysym(name);
    const auto key = keysym != 0 ? keyFor(keysym) : std::nullopt;
    if (!key)
        return false;
    fake(type, key->first);
    if (type == XCB_KEY_PRESS && !m_held.contains(key->first))
        m_held.append(key->first);
    else if (type == XCB_KEY_RELEASE)
        m_held.removeAll(key->first);
    settle();
    return true;
}

bool JourneyDisplay::type(const QString& text)
{
    const auto shift = keyFor(0xffe1);
    if (!shift)
        return false;
    for (const char32_t character : text.toUcs4()) {
        const auto key = keyFor(characterKeysym(character));
        if (!key)
            return false;
        if (key->second)
            fake(XCB_KEY_PRESS, shift->first);
        fake(XCB_KEY_PRESS, key->first);
        fake(XCB_KEY_RELEASE, key->first);
        if (key->second)
            fake(XCB_KEY_RELEASE, shift->first);
    }
    settle();
    return true;
}

QList<quint32> JourneyDisplay::managedWindows(qint64 pid)
{
    QList<quint32> windows;
    const auto list = m_c->reply<xcb_get_property_reply_t>(
        xcb_get_property(m_c->raw(), 0, m_c->root(), atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 0, 4096),
        displayDeadline());
    if (!list)
        return windows;
    const auto* ids = static_cast<const quint32*>(xcb_get_property_value(list.get()));
    const int count = xcb_get_property_value_length(list.get()) / 4;
    for (int i = 0; i < count; ++i) {
        const auto owner = m_c->reply<xcb_get_property_reply_t>(
            xcb_get_property(m_c->raw(), 0, ids[i], atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 0, 1), displayDeadline());
        if (owner && xcb_get_property_value_length(owner.get()) == 4
            && qint64(*static_cast<const quint32*>(xcb_get_property_value(owner.get()))) == pid)
            windows.append(ids[i]);
    }
    return windows;
}

quint32 JourneyDisplay::activeWindow()
{
    const auto active = m_c->reply<xcb_get_property_reply_t>(
        xcb_get_property(m_c->raw(), 0, m_c->root(), atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 0, 1),
        displayDeadline());
    if (!active || xcb_get_property_value_length(active.get()) != 4)
        return 0;
    return *static_cast<const quint32*>(xcb_get_property_value(active.get()));
}

QString JourneyDisplay::textProperty(quint32 window, const char* name)
{
    const auto value = m_c->reply<xcb_get_property_reply_t>(
        xcb_get_property(m_c->raw(), 0, window, atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 65536), displayDeadline());
    if (!value || value->format != 8)
        return {};
    QByteArray bytes(static_cast<const char*>(xcb_get_property_value(value.get())),
                     xcb_get_property_value_length(value.get()));
    if (bytes.endsWith('\0'))
        bytes.chop(1);
    bytes.replace('\0', '\n');
    return value->type == atom("UTF8_STRING") ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
}

void JourneyDisplay::watch(quint32 window)
{
    if (m_damaged.contains(window))
        return;
    const quint32 mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_c->raw(), window, XCB_CW_EVENT_MASK, &mask);
    // Qt announces no change of an item view's rows on the accessibility bus; the repaint that shows it wakes.
    const xcb_damage_damage_t damage = xcb_generate_id(m_c->raw());
    xcb_damage_create(m_c->raw(), damage, window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
    m_damaged.insert(window, damage);
    m_c->flush();
}

QList<quint32> JourneyDisplay::pixels(QRect area)
{
    if (area.isEmpty() || qint64(area.width()) * area.height() > 1 << 20)
        return {};
    const auto image = m_c->reply<xcb_get_image_reply_t>(
        xcb_get_image(m_c->raw(), XCB_IMAGE_FORMAT_Z_PIXMAP, m_c->root(), qint16(area.x()), qint16(area.y()),
                      quint16(area.width()), quint16(area.height()), ~0u),
        displayDeadline());
    // The session's screen: 24 bits of colour in 32-bit pixels.
    const qsizetype count = qsizetype(area.width()) * area.height();
    if (!image || image->depth != 24 || xcb_get_image_data_length(image.get()) < count * 4)
        return {};
    const auto* data = reinterpret_cast<const quint32*>(xcb_get_image_data(image.get()));
    QList<quint32> colours;
    colours.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        colours.append(data[i] & 0xffffffu);
    return colours;
}

}  // namespace qv::test

#include "moc_JourneyDisplay.cpp"
