#include "HandsetProvider/HandsetProviderProgram.h"

#include <cstdio>
#include <thread>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QMetaObject>

#include "HandsetProvider/AgentChannel.h"
#include "HandsetProvider/FuseDomain.h"
#include "HandsetProvider/HandsetProviderLog.h"
#include "HandsetProvider/ThumbnailBatch.h"
#include "HandsetProvider/ThumbnailService.h"
#include "Platform/FileNameCodec.h"
#include "Platform/TerminationSignals.h"

namespace qv::handsetprovider {

namespace {

constexpr char kUsage[] =
    "usage: quorvelle-handset-provider --domain SERIAL --display-name NAME --mount DIR --socket PATH --state DIR "
    "--cache DIR [--read-only] [--agent-wait SECONDS]\n";

struct Arguments {
    FuseDomain::Options domain;
    QString socket;
    std::chrono::milliseconds agentWait = std::chrono::seconds(60);
};

std::optional<qint64> bounded(const QString& text, qint64 max)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    if (!ok || value < 0 || value > max)
        return std::nullopt;
    return value;
}

std::optional<Arguments> parse(int argc, char** argv)
{
    Arguments a;
    for (int i = 1; i < argc; ++i) {
        const QByteArray flag(argv[i]);
        if (flag == "--read-only") {
            a.domain.readOnly = true;
            continue;
        }
        if (i + 1 >= argc)
            return std::nullopt;
        const QString value = FileNameCodec::decode(QByteArrayView(argv[++i]));
        if (flag == "--domain") {
            a.domain.serial = value;
        } else if (flag == "--display-name") {
            a.domain.displayName = value;
        } else if (flag == "--mount") {
            a.domain.mountPoint = value;
        } else if (flag == "--socket") {
            a.socket = value;
        } else if (flag == "--state") {
            a.domain.stateDirectory = value;
        } else if (flag == "--cache") {
            a.domain.cacheDirectory = value;
        } else if (flag == "--agent-wait") {
            const auto seconds = bounded(value, 24 * 3600);
            if (!seconds)
                return std::nullopt;
            a.agentWait = std::chrono::seconds(*seconds);
        } else {
            return std::nullopt;
        }
    }
    if (a.domain.serial.isEmpty() || a.domain.mountPoint.isEmpty() || a.socket.isEmpty()
        || a.domain.stateDirectory.isEmpty() || a.domain.cacheDirectory.isEmpty())
        return std::nullopt;
    return a;
}

}  // namespace

int runHandsetProvider(int argc, char** argv)
{
    auto arguments = parse(argc, argv);
    if (!arguments) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    AgentChannel::Options channelOptions;
    channelOptions.socketPath = arguments->socket;
    channelOptions.timeout = arguments->agentWait;
    auto channel = AgentChannel::create(std::move(channelOptions));
    if (!channel) {
        std::fprintf(stderr, "quorvelle-handset-provider: %s\n", qPrintable(channel.error()));
        return 1;
    }
    arguments->domain.client = *channel;
    arguments->domain.channel = *channel;
    FuseDomain domain(arguments->domain);
    if (const auto mounted = domain.mount(); !mounted) {
        std::fprintf(stderr, "quorvelle-handset-provider: %s\n", qPrintable(mounted.error()));
        return 1;
    }
    // Thumbnails have no file-system call: the domain offers them on the session bus, named on the mount root.
    auto thumbnails = std::make_unique<ThumbnailService>(domain, arguments->domain.serial);
    if (const auto registered = thumbnails->registerOn(QDBusConnection::sessionBus()))
        domain.setBusName(ThumbnailService::busNameFor(arguments->domain.serial));
    else
        qCInfo(HandsetProviderLog::log, "miniaturas fora do barramento de sessão: %s", qPrintable(registered.error()));
    std::thread loop([&domain] {
        domain.run();
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
    });
    qv::platform::TerminationSignals signals;
    QObject::connect(&signals, &qv::platform::TerminationSignals::received, [&domain](int) {
        qCInfo(HandsetProviderLog::log, "sinal de término; desmontando");
        domain.stop();
    });
    QCoreApplication::exec();
    domain.stop();
    loop.join();
    // Open thumbnail requests end cancelled; their batches let their queues go on the pool before the process ends.
    thumbnails.reset();
    for (int i = 0; i < 200 && ThumbnailBatch::alive() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    qCInfo(HandsetProviderLog::log, "domínio desmontado");
    return 0;
}

}  // namespace qv::handsetprovider
