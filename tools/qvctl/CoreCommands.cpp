#include <cstdio>

#include <QFile>
#include <QJsonArray>

#include "Commands.h"
#include "QuorvelleCore/Foundation/Overloaded.h"
#include "QuorvelleCore/Keys/HotkeyBinding.h"
#include "QuorvelleCore/Keys/ShortcutRecorderModel.h"

namespace qvctl {

void out(const QString& line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    fflush(stdout);
}

void err(const QString& line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

void printJson(const QJsonValue& value)
{
    out(QString::fromUtf8(qv::json::toBytes(value)));
}

JsonLines::~JsonLines()
{
    flush();
}

// The writer makes valid UTF-8 (a lone surrogate is escaped), so the bytes go out as made: `out` would decode and
// encode them again to the same bytes.
void JsonLines::appendLine(QByteArrayView line)
{
    constexpr qsizetype kBlock = 1 << 20;
    if (line.size() >= kBlock) {
        // Written as it is: gathering it first would only copy it.
        flush();
        fwrite(line.data(), 1, size_t(line.size()), stdout);
        fputc('\n', stdout);
        fflush(stdout);
        return;
    }
    m_pending += line;
    m_pending += '\n';
    if (m_pending.size() >= kBlock)
        flush();
}

void JsonLines::flush()
{
    if (m_pending.isEmpty())
        return;
    fwrite(m_pending.constData(), 1, size_t(m_pending.size()), stdout);
    fflush(stdout);
    m_pending.truncate(0);
}

std::optional<QJsonValue> parseJson(const QString& text)
{
    auto v = qv::json::parse(text.toUtf8());
    return v ? std::optional(*v) : std::nullopt;
}

std::optional<QJsonValue> readJsonFile(const QString& command, const QString& path)
{
    constexpr qint64 maxBytes = 16 * 1024 * 1024;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        err(QStringLiteral("qvctl %1: cannot read %2: %3").arg(command, path, file.errorString()));
        return std::nullopt;
    }
    if (file.size() > maxBytes) {
        err(QStringLiteral("qvctl %1: %2 is larger than 16 MiB").arg(command, path));
        return std::nullopt;
    }
    const auto v = qv::json::parse(file.read(maxBytes + 1));
    if (!v) {
        err(QStringLiteral("qvctl %1: %2 is no JSON").arg(command, path));
        return std::nullopt;
    }
    return *v;
}

namespace {

int bindingText(const QStringList& args)
{
    if (args.size() != 1)
        return wrongLine();
    const auto decoded = qv::json::decodeBytes<qv::HotkeyBinding>(args.first().toUtf8());
    if (!decoded) {
        out(QStringLiteral("undecodable"));
        return 1;
    }
    out(decoded->displayName());
    return 0;
}

// Input: {"key": N, "modifiers": N, "owner": S, "action": S, "current": BINDING?,
//         "claims": [{"owner": S, "action": S, "binding": BINDING}]?}
// Output: "accepted <display>", "conflict <owner>/<action>", "rejectedNoModifier", "rejectedReservedBySystem",
// or "undecodable" (exit 1).
int proposeRecorderVerdict(const QStringList& args)
{
    if (args.size() != 1)
        return wrongLine();
    const auto parsed = qv::json::parse(args.first().toUtf8());
    if (!parsed || !parsed->isObject()) {
        out(QStringLiteral("undecodable"));
        return 1;
    }
    const QJsonObject o = parsed->toObject();
    const auto key = qv::json::member<qv::KeyCode>(o, u"key");
    const auto modifiers = qv::json::member<qv::ModifierCombo>(o, u"modifiers");
    const auto owner = qv::json::member<QString>(o, u"owner");
    const auto action = qv::json::member<QString>(o, u"action");
    if (!key || !modifiers || !owner || !action) {
        out(QStringLiteral("undecodable"));
        return 1;
    }
    qv::ShortcutRecorderModel model{std::nullopt, *owner, *action, {}};
    if (o.contains(u"current")) {
        auto current = qv::json::decode<std::optional<qv::HotkeyBinding>>(o.value(u"current"));
        if (!current) {
            out(QStringLiteral("undecodable"));
            return 1;
        }
        model.current = *current;
    }
    for (const auto& c : o.value(u"claims").toArray()) {
        const QJsonObject co = c.toObject();
        const auto b = qv::json::member<qv::HotkeyBinding>(co, u"binding");
        const auto co_owner = qv::json::member<QString>(co, u"owner");
        const auto co_action = qv::json::member<QString>(co, u"action");
        if (!b || !co_owner || !co_action) {
            out(QStringLiteral("undecodable"));
            return 1;
        }
        model.registry.claim(qv::HotkeyClaim(*co_owner, *co_action, *b));
    }
    const auto verdict = model.propose(*key, *modifiers);
    out(std::visit(
        qv::overloaded{
            [](const qv::proposal::Accepted& a) -> QString {
                return QStringLiteral("accepted ") + a.binding.displayName();
            },
            [](const qv::proposal::Conflict& c) -> QString {
                return QStringLiteral("conflict %1/%2").arg(c.existing.ownerID, c.existing.actionID);
            },
            [](const qv::proposal::RejectedNoModifier&) -> QString { return QStringLiteral("rejectedNoModifier"); },
            [](const qv::proposal::RejectedReservedBySystem&) -> QString {
                return QStringLiteral("rejectedReservedBySystem");
            },
        },
        verdict));
    return 0;
}

const Verb kBindingVerbs[] = {
    {"", "JSON   display text of a key binding, or \"undecodable\" (exit 1)", bindingText},
};

const Verb kProposeVerbs[] = {
    {"",
     "JSON   the recorder's judgement of {\"key\",\"modifiers\",\"current\"?,\"owner\",\"action\",\"claims\"?}: "
     "accepted, conflict, rejectedNoModifier, rejectedReservedBySystem, or \"undecodable\" (exit 1)",
     proposeRecorderVerdict},
};

}  // namespace

Subcommand bindingSubcommand()
{
    return {"binding", "key bindings' display text", {kBindingVerbs}};
}

Subcommand proposeSubcommand()
{
    return {"propose", "the shortcut recorder's judgement", {kProposeVerbs}};
}

}  // namespace qvctl
