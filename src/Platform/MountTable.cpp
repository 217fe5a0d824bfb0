#include "Platform/MountTable.h"

#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QFile>
#include <QSocketNotifier>

#include "Platform/FileNameCodec.h"

namespace qv::platform {

namespace {

// The kernel writes space, tab, newline and backslash in paths as three octal digits after a backslash.
QByteArray unescaped(QByteArrayView field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field[i];
        const auto digit = [&](qsizetype k) { return field[k] >= '0' && field[k] <= '7'; };
        if (c == '\\' && i + 3 < field.size()) {
            if (digit(i + 1) && digit(i + 2) && digit(i + 3)) {
                const int value = (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
                if (value < 256) {
                    out.append(char(value));
                    i += 3;
                    continue;
                }
            }
        }
        out.append(c);
    }
    return out;
}

bool hasOption(QByteArrayView options, QByteArrayView option)
{
    for (const QByteArrayView o : QByteArray(options.toByteArray()).split(','))
        if (o == option)
            return true;
    return false;
}

std::optional<MountEntry> parseLine(QByteArrayView line)
{
    const QList<QByteArray> fields = line.toByteArray().split(' ');
    // id parent major:minor root mountpoint options [optional...] - type source superoptions
    qsizetype dash = -1;
    for (qsizetype i = 6; i < fields.size(); ++i)
        if (fields[i] == "-") {
            dash = i;
            break;
        }
    if (dash < 0 || dash + 2 >= fields.size())
        return std::nullopt;
    MountEntry e;
    bool ok = false;
    e.mountId = fields[0].toInt(&ok);
    if (!ok)
        return std::nullopt;
    const QList<QByteArray> numbers = fields[2].split(':');
    bool okMajor = false;
    bool okMinor = false;
    const uint major = numbers.size() == 2 ? numbers[0].toUInt(&okMajor) : 0;
    const uint minor = numbers.size() == 2 ? numbers[1].toUInt(&okMinor) : 0;
    if (!okMajor || !okMinor)
        return std::nullopt;
    e.device = quint64(makedev(major, minor));
    e.mountPoint = FileNameCodec::decode(unescaped(fields[4]));
    const QByteArray type = unescaped(fields[dash + 1]);
    const qsizetype dot = type.indexOf('.');
    e.type = QString::fromUtf8(dot < 0 ? type : type.left(dot));
    e.subtype = dot < 0 ? QString() : QString::fromUtf8(type.mid(dot + 1));
    e.source = FileNameCodec::decode(unescaped(fields[dash + 2]));
    const QByteArrayView superOptions = dash + 3 < fields.size() ? QByteArrayView(fields[dash + 3]) : QByteArrayView();
    e.readOnly = hasOption(fields[5], "ro") || hasOption(superOptions, "ro");
    return e;
}

std::optional<QByteArray> readAll(const QString& path)
{
    // The proc file reports size 0, so it is read to its end rather than by its size.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

}  // namespace

QList<MountEntry> MountTable::parse(QByteArrayView text)
{
    QList<MountEntry> rows;
    for (const QByteArray& line : text.toByteArray().split('\n'))
        if (auto row = parseLine(line))
            rows.append(std::move(*row));
    return rows;
}

std::optional<QList<MountEntry>> MountTable::read(const QString& path)
{
    const auto bytes = readAll(path);
    if (!bytes)
        return std::nullopt;
    return parse(*bytes);
}

MountTableWatcher::MountTableWatcher(const QString& path, QObject* parent) : QObject(parent), m_path(path)
{
    m_fd = ::open(FileNameCodec::encode(path).constData(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        return;
    // POLLPRI arrives as an exception condition.
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Exception, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &MountTableWatcher::wake);
}

MountTableWatcher::~MountTableWatcher()
{
    delete m_notifier;
    if (m_fd >= 0)
        ::close(m_fd);
}

void MountTableWatcher::wake()
{
    // Reading the open file to its end clears the mark until the next change.
    char buffer[4096];
    ::lseek(m_fd, 0, SEEK_SET);
    while (::read(m_fd, buffer, sizeof buffer) > 0) {}
    if (auto rows = MountTable::read(m_path))
        Q_EMIT changed(*rows);
}

}  // namespace qv::platform

#include "moc_MountTable.cpp"
