// prefs, sign, notify and token: the shared settings domain and the signed channel from outside.
#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include "Commands.h"
#include "QuorvelleCore/Bus/BusNotificationCenter.h"
#include "QuorvelleCore/Bus/ChannelSignature.h"
#include "QuorvelleCore/Bus/SessionKeychain.h"
#include "QuorvelleCore/Bus/SignedChannel.h"
#include "QuorvelleCore/Foundation/Json.h"
#include "QuorvelleCore/Settings/RerurPreferences.h"
#include "QuorvelleCore/Settings/RerurSettings.h"
#include "QuorvelleCore/Settings/SettingsStore.h"
#include "QuorvelleCore/Settings/UserDefaults.h"

namespace qvctl {
namespace {

std::optional<QJsonObject> parseObject(const QString& text, const char* what)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (!document.isObject()) {
        err(QStringLiteral("%1 não é um objeto JSON: %2")
                .arg(QString::fromLatin1(what),
                     error.error == QJsonParseError::NoError ? QStringLiteral("outro tipo") : error.errorString()));
        return std::nullopt;
    }
    return document.object();
}

/// Lets a short-lived process exit only once what it sent has reached the bus.
void flushBus()
{
    qv::BusNotificationCenter::session()->sync();
}

/// The defaults domain named by `--domain`, opened only when its file exists: a read creates nothing.
std::shared_ptr<qv::KeyValueStore> namedDomain(const QString& domain)
{
    if (!QFileInfo::exists(qv::UserDefaults::defaultFolder() + QLatin1Char('/') + domain + QStringLiteral(".sqlite"))) {
        err(QStringLiteral("domínio %1 inexistente").arg(domain));
        return nullptr;
    }
    // A name that is no domain is refused there (logged) and gives a store of no file.
    auto defaults = qv::UserDefaults::open(domain);
    if (!defaults->isPersistent()) {
        err(QStringLiteral("domínio %1 não pôde ser aberto").arg(domain));
        return nullptr;
    }
    return defaults;
}

int prefsGet(const QStringList& args)
{
    const bool named = args.size() == 3 && args.first() == QStringLiteral("--domain");
    if ((args.size() != 1 || args.first() == QStringLiteral("--domain")) && !named)
        return wrongLine();
    const std::shared_ptr<qv::KeyValueStore> store = named ? namedDomain(args.at(1)) : qv::KeyValueStore::rerur();
    if (!store)
        return 1;
    const QString key = args.last();
    const auto bytes = store->data(key);
    if (!bytes) {
        err(QStringLiteral("chave %1 ausente").arg(key));
        return 1;
    }
    out(QString::fromUtf8(*bytes));
    return 0;
}

int prefsPut(const QStringList& args)
{
    if (args.size() != 2)
        return wrongLine();
    const auto value = qv::json::parse(args.at(1).toUtf8());
    if (!value) {
        err(QStringLiteral("JSON inválido: %1").arg(value.error().description));
        return 2;
    }
    // A domain that fell back to memory would take the value and lose it when qvctl ends.
    if (!qv::KeyValueStore::rerur()->isPersistent()) {
        err(QStringLiteral("a chave %1 não foi gravada: o domínio vive só na memória").arg(args.first()));
        return 1;
    }
    // Without a key or a bus the value is still stored; the channel logs that nothing was announced.
    const auto saved = qv::RerurSettings::settingsStore()->saveJson(*value, args.first());
    if (!saved) {
        err(saved.error());
        return 1;
    }
    flushBus();
    return 0;
}

int prefsRerur(const QStringList& args)
{
    if (!args.isEmpty())
        return wrongLine();
    const auto preferences = qv::RerurPreferences::stored(qv::KeyValueStore::rerur()).validated();
    out(QString::fromUtf8(qv::json::toBytes(preferences.toJson())));
    return 0;
}

std::optional<QString> option(const QStringList& args, const QString& name)
{
    const qsizetype i = args.indexOf(name);
    if (i < 0 || i + 1 >= args.size())
        return std::nullopt;
    return args.at(i + 1);
}

int notifyPost(const QStringList& args)
{
    if (args.size() != 2)
        return wrongLine();
    const auto payload = parseObject(args.at(1), "JSON");
    if (!payload)
        return 2;
    const bool posted = qv::SignedChannel::rerur().post(args.first(), *payload);
    flushBus();
    return posted ? 0 : 1;
}

int notifyWatch(const QStringList& args)
{
    if (args.size() != 1)
        return wrongLine();
    const QString name = args.first();
    auto observation =
        qv::SignedChannel::rerur().observe(name, QCoreApplication::instance(), [](const QJsonObject& payload) {
            out(QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact)));
        });
    if (!observation.isActive() || !qv::BusNotificationCenter::session()->sync())
        return 1;
    // Only now is the subscription known to the bus.
    err(QStringLiteral("watching %1").arg(name));
    return QCoreApplication::exec();
}

int signCommand(const QStringList& args)
{
    const auto keyHex = option(args, QStringLiteral("--key-hex"));
    const auto name = option(args, QStringLiteral("--name"));
    const auto nonce = option(args, QStringLiteral("--nonce"));
    const auto ts = option(args, QStringLiteral("--ts"));
    const auto payloadText = option(args, QStringLiteral("--payload"));
    if (!keyHex || !name || !nonce || !ts || !payloadText || args.size() != 10)
        return wrongLine();
    const auto keyBytes = qv::ChannelSignature::data(*keyHex);
    const auto token = keyBytes ? qv::SessionToken::fromBytes(*keyBytes) : std::nullopt;
    if (!token) {
        err(QStringLiteral("a chave deve ter %1 bytes em hexadecimal").arg(qv::SessionToken::byteCount));
        return 2;
    }
    bool ok = false;
    const qint64 ms = ts->toLongLong(&ok);
    if (!ok) {
        err(QStringLiteral("--ts deve ser um número inteiro de milissegundos"));
        return 2;
    }
    const auto payload = parseObject(*payloadText, "--payload");
    if (!payload)
        return 2;
    const auto at =
        qv::WallClock::time_point(std::chrono::duration_cast<qv::WallClock::duration>(std::chrono::milliseconds(ms)));
    const auto signedInfo = qv::ChannelSignature(*token).sign(*name, *payload, at, *nonce);
    if (!signedInfo) {
        err(QStringLiteral("carga que não se assina"));
        return 1;
    }
    out(signedInfo->value(qv::ChannelSignature::macKey).toString());
    return 0;
}

int tokenRotate(const QStringList& args)
{
    if (!args.isEmpty())
        return wrongLine();
    // The key itself is never printed.
    if (!qv::SessionKeychain::rotate())
        return 1;
    out(QStringLiteral("rotated"));
    return 0;
}

const Verb kPrefsVerbs[] = {
    {"get",
     "[--domain DOMAIN] KEY   the stored JSON of the key (of another defaults domain with --domain); exit 1 "
     "when it is absent",
     prefsGet},
    {"put", "KEY JSON   stores the value and announces the key", prefsPut},
    {"rerur", "   the suite domain's preferences record, validated", prefsRerur},
};

const Verb kSignVerbs[] = {
    {"", "--key-hex K --name N --nonce HEX --ts MS --payload JSON   MAC of a signed notification, in hex", signCommand},
};

const Verb kNotifyVerbs[] = {
    {"post", "NAME JSON   posts a signed notification", notifyPost},
    {"watch", "NAME   each verified payload, one a line, until killed", notifyWatch},
};

const Verb kTokenVerbs[] = {
    {"rotate", "   replaces the session key, then \"rotated\"", tokenRotate},
};

}  // namespace

Subcommand prefsSubcommand()
{
    return {"prefs", "the shared suite domain", {kPrefsVerbs}};
}

Subcommand signSubcommand()
{
    return {"sign", "signed notifications' MACs", {kSignVerbs}};
}

Subcommand notifySubcommand()
{
    return {"notify", "signed notifications", {kNotifyVerbs}};
}

Subcommand tokenSubcommand()
{
    return {"token", "the session key", {kTokenVerbs}};
}

}  // namespace qvctl
