// qvctl phones watch: the production device watcher over udev, one line per announcement until killed:
//   appeared SERIAL KIND NAME     a phone plugged in (KIND "android" or "iPhone"; NAME is the rest of the line)
//   disappeared SERIAL            an announced phone unplugged
// Nothing opens a phone. Meant for runs under umockdev-run, whose testbed stands in for the machine's devices.
#include <QCoreApplication>

#include "Commands.h"
#include "Phones/DeviceWatcher.h"

namespace qvctl {

namespace {

// One line per announcement whatever a device calls itself.
QString watchField(QString text)
{
    for (QChar& c : text)
        if (c.category() == QChar::Other_Control)
            c = u' ';
    return text;
}

int phonesWatch(const QStringList& args)
{
    if (!args.isEmpty())
        return wrongLine();
    qv::phones::DeviceWatcher watcher;
    QObject::connect(&watcher, &qv::phones::DeviceWatching::appeared, &watcher,
                     [](const qv::phones::PluggedPhone& phone) {
                         out(QStringLiteral("appeared %1 %2 %3")
                                 .arg(watchField(phone.identity.serial), qv::rawString(phone.identity.kind),
                                      watchField(phone.identity.name)));
                     });
    QObject::connect(&watcher, &qv::phones::DeviceWatching::disappeared, &watcher,
                     [](const QString& serial) { out(QStringLiteral("disappeared ") + watchField(serial)); });
    watcher.start();
    return QCoreApplication::exec();
}

const Verb kPhonesWatchVerbs[] = {
    {"watch", "   \"appeared SERIAL KIND NAME\" and \"disappeared SERIAL\" lines until killed", phonesWatch},
};

}  // namespace

VerbTable phonesWatchVerbs()
{
    return kPhonesWatchVerbs;
}

}  // namespace qvctl
