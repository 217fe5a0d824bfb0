#include "Common/JourneyAccessible.h"

#include <algorithm>

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QUuid>

namespace qv::test {
namespace {

const QString kAccessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
const QString kRegistryService = QStringLiteral("org.a11y.atspi.Registry");
const QString kRootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
const QString kNullPath = QStringLiteral("/org/a11y/atspi/null");
/// Bounds a call into the program, whose window thread never waits long; it only limits how long a failing test
/// waits on a program that hangs.
constexpr int kAccessibleCallMs = 10000;

QVariant unwrapped(QVariant value)
{
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

std::pair<QString, QString> readReference(const QDBusArgument& argument)
{
    QString service;
    QDBusObjectPath path;
    argument.beginStructure();
    argument >> service >> path;
    argument.endStructure();
    return {service, path.path()};
}

QList<quint32> readWords(const QVariant& value)
{
    QList<quint32> words;
    if (value.userType() == qMetaTypeId<QDBusArgument>()) {
        const QDBusArgument argument = value.value<QDBusArgument>();
        argument.beginArray();
        while (!argument.atEnd()) {
            quint32 word = 0;
            argument >> word;
            words.append(word);
        }
        argument.endArray();
    } else {
        for (const QVariant& word : value.toList())
            words.append(word.toUInt());
    }
    return words;
}

}  // namespace

Accessible::Accessible(QDBusConnection bus, QString service, QString path)
    : m_bus(std::move(bus)), m_service(std::move(service)), m_path(std::move(path))
{
    if (m_path.isEmpty() || m_path == kNullPath)
        m_service.clear();
}

QDBusMessage Accessible::call(const QString& interface, const QString& method, const QVariantList& arguments) const
{
    if (isNull())
        return {};
    QDBusMessage message = QDBusMessage::createMethodCall(m_service, m_path, interface, method);
    message.setArguments(arguments);
    return m_bus.call(message, QDBus::Block, kAccessibleCallMs);
}

QVariant Accessible::property(const QString& interface, const QString& name) const
{
    const QDBusMessage reply =
        call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"), {interface, name});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return unwrapped(reply.arguments().constFirst());
}

QString Accessible::name() const
{
    return property(kAccessibleInterface, QStringLiteral("Name")).toString();
}

QString Accessible::description() const
{
    return property(kAccessibleInterface, QStringLiteral("Description")).toString();
}

QString Accessible::role() const
{
    const QDBusMessage reply = call(kAccessibleInterface, QStringLiteral("GetRoleName"));
    return reply.arguments().isEmpty() ? QString() : reply.arguments().constFirst().toString();
}

QList<AccessibleState> Accessible::states() const
{
    const QDBusMessage reply = call(kAccessibleInterface, QStringLiteral("GetState"));
    QList<AccessibleState> states;
    if (reply.arguments().isEmpty())
        return states;
    const QList<quint32> words = readWords(reply.arguments().constFirst());
    for (qsizetype word = 0; word < words.size(); ++word)
        for (quint32 bit = 0; bit < 32; ++bit)
            if (words[word] & (1u << bit))
                states.append(AccessibleState(quint32(word) * 32 + bit));
    return states;
}

bool Accessible::has(AccessibleState state) const
{
    return states().contains(state);
}

QRect Accessible::extents() const
{
    const QDBusMessage reply =
        call(QStringLiteral("org.a11y.atspi.Component"), QStringLiteral("GetExtents"), {QVariant::fromValue(0u)});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    const QDBusArgument argument = reply.arguments().constFirst().value<QDBusArgument>();
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    argument.beginStructure();
    argument >> x >> y >> width >> height;
    argument.endStructure();
    return QRect(x, y, width, height);
}

QString Accessible::text() const
{
    const QDBusMessage reply =
        call(QStringLiteral("org.a11y.atspi.Text"), QStringLiteral("GetText"), {QVariant(0), QVariant(-1)});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().constFirst().toString();
}

std::optional<int> Accessible::caretOffset() const
{
    const QVariant offset = property(QStringLiteral("org.a11y.atspi.Text"), QStringLiteral("CaretOffset"));
    return offset.isValid() ? std::optional<int>(offset.toInt()) : std::nullopt;
}

std::optional<int> Accessible::characterCount() const
{
    const QVariant count = property(QStringLiteral("org.a11y.atspi.Text"), QStringLiteral("CharacterCount"));
    return count.isValid() ? std::optional<int>(count.toInt()) : std::nullopt;
}

std::optional<int> Accessible::offsetAtPoint(QPoint at) const
{
    const QDBusMessage reply = call(QStringLiteral("org.a11y.atspi.Text"), QStringLiteral("GetOffsetAtPoint"),
                                    {QVariant(at.x()), QVariant(at.y()), QVariant::fromValue(0u)});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    const int offset = reply.arguments().constFirst().toInt();
    return offset >= 0 ? std::optional<int>(offset) : std::nullopt;
}

std::optional<double> Accessible::value() const
{
    const QVariant current = property(QStringLiteral("org.a11y.atspi.Value"), QStringLiteral("CurrentValue"));
    if (!current.isValid())
        return std::nullopt;
    return current.toDouble();
}

QList<Accessible> Accessible::children() const
{
    QList<Accessible> children;
    const QDBusMessage reply = call(kAccessibleInterface, QStringLiteral("GetChildren"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return children;
    const QDBusArgument argument = reply.arguments().constFirst().value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        const auto [service, path] = readReference(argument);
        Accessible child(m_bus, service, path);
        if (!child.isNull())
            children.append(child);
    }
    argument.endArray();
    return children;
}

Accessible Accessible::parent() const
{
    const QVariant parent = property(kAccessibleInterface, QStringLiteral("Parent"));
    if (parent.userType() != qMetaTypeId<QDBusArgument>())
        return {};
    const auto [service, path] = readReference(parent.value<QDBusArgument>());
    return Accessible(m_bus, service, path);
}

QStringList Accessible::actions() const
{
    QStringList names;
    const QDBusMessage reply = call(QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("GetActions"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return names;
    const QDBusArgument argument = reply.arguments().constFirst().value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        QString name;
        QString description;
        QString keys;
        argument.beginStructure();
        argument >> name >> description >> keys;
        argument.endStructure();
        names.append(name);
    }
    argument.endArray();
    return names;
}

bool Accessible::doAction(const QString& action) const
{
    const qsizetype index = actions().indexOf(action);
    if (index < 0)
        return false;
    const QDBusMessage reply =
        call(QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("DoAction"), {QVariant(int(index))});
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
           && reply.arguments().constFirst().toBool();
}

Accessible Accessible::find(FunctionRef<bool(const Accessible&)> matches) const
{
    for (const Accessible& child : children()) {
        if (matches(child))
            return child;
        if (Accessible found = child.find(matches))
            return found;
    }
    return {};
}

Accessible Accessible::find(const QString& role, const QString& name) const
{
    // The name is read first: it tells most objects apart with one call.
    return find([&](const Accessible& object) { return object.name() == name && object.role() == role; });
}

QList<Accessible> Accessible::findAll(FunctionRef<bool(const Accessible&)> matches) const
{
    QList<Accessible> found;
    for (const Accessible& child : children()) {
        if (matches(child))
            found.append(child);
        found.append(child.findAll(matches));
    }
    return found;
}

QStringList shownLeftToRight(const Accessible& root, const QString& role)
{
    QList<std::pair<int, QString>> found;
    for (const Accessible& a :
         root.findAll([&](const Accessible& a) { return a.role() == role && a.has(AccessibleState::showing); }))
        found.append({a.extents().x(), a.name()});
    std::sort(found.begin(), found.end());
    QStringList names;
    for (const auto& [x, name] : found)
        names << name;
    return names;
}

QString Accessible::describe(int depth) const
{
    QString out;
    describeInto(out, 0, depth);
    return out;
}

void Accessible::describeInto(QString& out, int indent, int depth) const
{
    QStringList stateNames;
    const QList<AccessibleState> held = states();
    for (const AccessibleState state : held) {
        switch (state) {
        case AccessibleState::focused:
            stateNames << QStringLiteral("focused");
            break;
        case AccessibleState::selected:
            stateNames << QStringLiteral("selected");
            break;
        case AccessibleState::expanded:
            stateNames << QStringLiteral("expanded");
            break;
        case AccessibleState::checked:
            stateNames << QStringLiteral("checked");
            break;
        case AccessibleState::active:
            stateNames << QStringLiteral("active");
            break;
        case AccessibleState::showing:
            stateNames << QStringLiteral("showing");
            break;
        default:
            break;
        }
    }
    const QRect place = extents();
    out += QString(indent * 2, u' ')
           + QStringLiteral("%1 '%2' [%3] %4,%5 %6x%7\n")
                 .arg(role(), name(), stateNames.join(u' '))
                 .arg(place.x())
                 .arg(place.y())
                 .arg(place.width())
                 .arg(place.height());
    // What does not show (a closed menu, a hidden page) is named without its contents.
    if (depth <= 0 || !held.contains(AccessibleState::showing))
        return;
    for (const Accessible& child : children())
        child.describeInto(out, indent + 1, depth - 1);
}

std::unique_ptr<AccessibilityBus> AccessibilityBus::open(QString* problem)
{
    auto fail = [problem](const QString& why) {
        if (problem)
            *problem = why;
        return nullptr;
    };
    // The launcher is started by the session bus on this first call.
    QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                      QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    const QDBusMessage answer = QDBusConnection::sessionBus().call(ask, QDBus::Block, kAccessibleCallMs);
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty())
        return fail(QStringLiteral("no accessibility bus: %1").arg(answer.errorMessage()));
    const QString address = answer.arguments().constFirst().toString();
    const QString name = QStringLiteral("qv-journey-a11y-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QDBusConnection bus = QDBusConnection::connectToBus(address, name);
    if (!bus.isConnected())
        return fail(
            QStringLiteral("cannot connect to the accessibility bus %1: %2").arg(address, bus.lastError().message()));
    std::unique_ptr<AccessibilityBus> opened(new AccessibilityBus(address, bus));

    for (const char* kind : {"Object", "Window", "Focus"})
        bus.connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.") + QLatin1String(kind), QString(),
                    opened.get(), SLOT(onEvent(QDBusMessage)));
    bus.connect(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameOwnerChanged"), opened.get(),
                SLOT(onEvent(QDBusMessage)));
    // Qt's bridge sends only the events some listener registered; these three cover every object, window and focus
    // event. The registry forgets them when this connection ends.
    for (const char* kind : {"object:", "window:", "focus:"}) {
        QDBusMessage registration =
            QDBusMessage::createMethodCall(kRegistryService, QStringLiteral("/org/a11y/atspi/registry"),
                                           QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("RegisterEvent"));
        registration.setArguments({QString::fromLatin1(kind)});
        const QDBusMessage registered = bus.call(registration, QDBus::Block, kAccessibleCallMs);
        if (registered.type() != QDBusMessage::ReplyMessage)
            return fail(QStringLiteral("the registry refused the event %1: %2")
                            .arg(QString::fromLatin1(kind), registered.errorMessage()));
    }
    return opened;
}

AccessibilityBus::AccessibilityBus(QString address, QDBusConnection bus)
    : m_address(std::move(address)), m_bus(std::move(bus))
{
}

AccessibilityBus::~AccessibilityBus()
{
    const QString name = m_bus.name();
    m_bus = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus(name);
}

Accessible AccessibilityBus::desktop() const
{
    return Accessible(m_bus, kRegistryService, kRootPath);
}

Accessible AccessibilityBus::application(qint64 pid) const
{
    for (const Accessible& application : desktop().children()) {
        const QDBusReply<uint> owner = m_bus.interface()->servicePid(application.service());
        if (owner.isValid() && qint64(owner.value()) == pid)
            return application;
    }
    return {};
}

void AccessibilityBus::onEvent(const QDBusMessage& message)
{
    ++m_events;
    QString kind = message.interface().section(u'.', -1) + u':' + message.member();
    if (!message.arguments().isEmpty())
        kind += u':' + message.arguments().constFirst().toString();
    Q_EMIT event(kind, message.path());
}

}  // namespace qv::test

#include "moc_JourneyAccessible.cpp"
