#include "Agent/LoginItem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include "QuorvelleCore/Satellites/SatelliteDesktopEntry.h"

namespace qv::agent {

namespace {

SuiteError loginItemError(int code, const QString& message)
{
    return SuiteError{QStringLiteral("loginItem"), code, message};
}

/// Undoes the string-type escapes of a value.
QString unescapeValue(const QString& value)
{
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != u'\\' || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar next = value.at(++i);
        if (next == u's')
            out += u' ';
        else if (next == u'n')
            out += u'\n';
        else if (next == u't')
            out += u'\t';
        else if (next == u'r')
            out += u'\r';
        else
            out += next;
    }
    return out;
}

/// The first argument of an Exec line whose string escapes are already undone: "%%" is a literal '%',
/// a quoted argument takes backslash before '"', '`', '$' and '\'.
std::optional<QString> firstExecArgument(const QString& exec)
{
    QString line;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        if (exec.at(i) == u'%') {
            if (i + 1 < exec.size() && exec.at(i + 1) == u'%') {
                line += u'%';
                ++i;
                continue;
            }
        }
        line += exec.at(i);
    }
    line = line.trimmed();
    if (line.isEmpty())
        return std::nullopt;
    if (line.front() != u'"')
        return line.section(u' ', 0, 0);
    QString argument;
    for (qsizetype i = 1; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == u'"')
            return argument;
        if (c == u'\\' && i + 1 < line.size()) {
            const QChar next = line.at(i + 1);
            if (next == u'"' || next == u'`' || next == u'$' || next == u'\\') {
                argument += next;
                ++i;
                continue;
            }
        }
        argument += c;
    }
    return std::nullopt;  // unterminated quote
}

}  // namespace

QString LoginItem::defaultAutostartFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1String("/autostart");
}

LoginItem::LoginItem(QString autostartFolder, QString program)
    : m_folder(std::move(autostartFolder)), m_program(std::move(program))
{
}

QString LoginItem::entryPath() const
{
    return m_folder + u'/' + fileName;
}

QString LoginItem::contents(const QString& program)
{
    return QLatin1String("[Desktop Entry]\nType=Application\nVersion=1.5\nName=Quorvelle\nExec=")
           + SatelliteDesktopEntry::execArgument(program) + QLatin1String("\nTerminal=false\nNoDisplay=true\n");
}

std::optional<QString> LoginItem::launchedProgram(const QString& text)
{
    bool inMainGroup = false;
    bool sawMainGroup = false;
    std::optional<QString> exec;
    bool hidden = false;
    for (const QString& rawLine : text.split(u'\n')) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            sawMainGroup = sawMainGroup || inMainGroup;
            continue;
        }
        if (!inMainGroup)
            continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals <= 0)
            return std::nullopt;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        if (key == QLatin1String("Exec"))
            exec = unescapeValue(value);
        else if (key == QLatin1String("Hidden"))
            hidden = value == QLatin1String("true");
    }
    if (!sawMainGroup || hidden || !exec)
        return std::nullopt;
    return firstExecArgument(*exec);
}

bool LoginItem::isEnabled() const
{
    QFile file(entryPath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // An autostart entry is a few lines; a large file is not ours.
    constexpr qint64 maximumEntrySize = 64 * 1024;
    const QByteArray bytes = file.read(maximumEntrySize + 1);
    if (bytes.size() > maximumEntrySize)
        return false;
    return launchedProgram(QString::fromUtf8(bytes)) == m_program;
}

Expected<void, SuiteError> LoginItem::setEnabled(bool enabled)
{
    if (!enabled) {
        QFile file(entryPath());
        if (file.remove() || !QFileInfo::exists(entryPath()))
            return {};
        return std::unexpected(loginItemError(int(file.error()), file.errorString()));
    }
    if (!QDir().mkpath(m_folder))
        return std::unexpected(loginItemError(0, QStringLiteral("cannot create %1").arg(m_folder)));
    QSaveFile file(entryPath());
    if (!file.open(QIODevice::WriteOnly))
        return std::unexpected(loginItemError(int(file.error()), file.errorString()));
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                        | QFileDevice::ReadOther);
    file.write(contents(m_program).toUtf8());
    if (!file.commit())
        return std::unexpected(loginItemError(int(file.error()), file.errorString()));
    return {};
}

}  // namespace qv::agent
