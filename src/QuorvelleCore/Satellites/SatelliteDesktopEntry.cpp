#include "QuorvelleCore/Satellites/SatelliteDesktopEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "QuorvelleCore/Satellites/ApplicationBundle.h"
#include "QuorvelleCore/Satellites/SatelliteDescriptor.h"

namespace qv {

QString SatelliteDesktopEntry::fileName(const SatelliteDescriptor& descriptor)
{
    return descriptor.bundleID + QLatin1String(".desktop");
}

QString SatelliteDesktopEntry::escapeValue(const QString& value)
{
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == u'\\')
            out += QLatin1String("\\\\");
        else if (c == u'\n')
            out += QLatin1String("\\n");
        else if (c == u'\t')
            out += QLatin1String("\\t");
        else if (c == u'\r')
            out += QLatin1String("\\r");
        else if (c == u' ' && i == 0)
            out += QLatin1String("\\s");
        else
            out += c;
    }
    return out;
}

QString SatelliteDesktopEntry::execArgument(const QString& argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool needsQuotes = argument.isEmpty();
    for (const QChar c : argument)
        needsQuotes = needsQuotes || reserved.contains(c);
    QString quoted;
    if (needsQuotes) {
        quoted += u'"';
        for (const QChar c : argument) {
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
                quoted += u'\\';
            quoted += c;
        }
        quoted += u'"';
    } else {
        quoted = argument;
    }
    // Field codes start with '%'; a literal one is doubled. The string-level escapes come last.
    quoted.replace(u'%', QLatin1String("%%"));
    return escapeValue(quoted);
}

std::optional<QString> SatelliteDesktopEntry::contents(const SatelliteDescriptor& descriptor,
                                                       const ApplicationBundle& bundle)
{
    const auto executable = bundle.executablePath();
    if (!executable)
        return std::nullopt;
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\nVersion=1.5\n");
    text += QLatin1String("Name=") + escapeValue(descriptor.embeddedName) + u'\n';
    text += QLatin1String("Exec=") + execArgument(*executable) + QLatin1String(" %F\n");
    text += QLatin1String("TryExec=") + escapeValue(*executable) + u'\n';
    if (const QStringList icons = bundle.iconFiles(); !icons.isEmpty())
        text += QLatin1String("Icon=") + escapeValue(icons.first()) + u'\n';
    if (!descriptor.defaultHandlerTypes.isEmpty())
        text += QLatin1String("MimeType=") + descriptor.defaultHandlerTypes.join(u';') + QLatin1String(";\n");
    text += QLatin1String("Terminal=false\nCategories=Utility;\n");
    return text;
}

bool SatelliteDesktopEntry::write(const SatelliteDescriptor& descriptor, const ApplicationBundle& bundle,
                                  const QString& applicationsFolder)
{
    const auto text = contents(descriptor, bundle);
    if (!text || !QDir().mkpath(applicationsFolder))
        return false;
    QSaveFile file(applicationsFolder + u'/' + fileName(descriptor));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text->toUtf8());
    return file.commit();
}

bool SatelliteDesktopEntry::remove(const SatelliteDescriptor& descriptor, const QString& applicationsFolder)
{
    const QString path = applicationsFolder + u'/' + fileName(descriptor);
    return QFile::remove(path) || !QFileInfo::exists(path);
}

}  // namespace qv
