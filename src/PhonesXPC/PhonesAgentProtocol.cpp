#include "PhonesXPC/PhonesAgentProtocol.h"

#include <atomic>

#include <QCborValue>

#include "PhonesXPC/PhoneErrorCode.h"
#include "PhonesXPC/PhonesXPCInterface.h"

namespace qv::phonesxpc {

namespace PXI = PhonesXPCInterface;

namespace {

/// The one answer of a request: a second one is dropped, so an implementation that answers twice cannot put a stray
/// reply on the wire; one that lets go of the reply without answering answers `unknown`, so the call does not wait
/// for the link to end (an anchor has no error to give and is left unanswered).
class AgentOnceReplier {
public:
    AgentOnceReplier(qv::platform::XpcReplier replier, PXI::ReplyKind kind)
        : m_state(std::make_shared<State>(std::move(replier), kind))
    {
    }
    void operator()(const PXI::ReplyContents& contents) const { m_state->answer(contents); }

private:
    struct State {
        State(qv::platform::XpcReplier r, PXI::ReplyKind k) : replier(std::move(r)), kind(k) {}
        ~State()
        {
            if (!done.load() && kind != PXI::ReplyKind::anchor)
                answer({.error = qv::SuiteError{phoneErrorCodeDomain(), rawCode(PhoneErrorCode::unknown),
                                                QStringLiteral("o agente não respondeu")}});
        }
        void answer(const PXI::ReplyContents& contents)
        {
            if (done.exchange(true))
                return;
            (void)replier.reply(PXI::replyArguments(kind, contents));  // an ended connection has no one to answer
        }
        qv::platform::XpcReplier replier;
        PXI::ReplyKind kind;
        std::atomic_bool done = false;
    };
    std::shared_ptr<State> m_state;
};

}  // namespace

qv::platform::XpcExportedObject exportPhonesAgent(std::shared_ptr<PhonesAgentProtocol> object)
{
    qv::platform::XpcExportedObject exported;
    exported.request = [object](qv::platform::XpcEnvelope&& request, qv::platform::XpcReplier replier) {
        const auto spec = PXI::specFor(PXI::Protocol::agent, request.op);
        if (!spec || spec->reply == PXI::ReplyKind::oneWay)
            return false;
        if (!PXI::checkArguments(*spec, request.args, qsizetype(request.fds.size())))
            return false;
        const QCborMap& a = request.args;
        auto text = [&a](const char* key) { return a.value(QLatin1StringView(key)).toString(); };
        const AgentOnceReplier answer(std::move(replier), spec->reply);
        auto recordReply = [answer](RecordAnswer r) {
            answer({.item = std::move(r.item), .error = std::move(r.error)});
        };
        auto recordsReply = [answer](RecordsAnswer r) {
            answer({.items = std::move(r.items), .error = std::move(r.error)});
        };
        auto errorReply = [answer](std::optional<qv::SuiteError> e) { answer({.error = std::move(e)}); };
        PhonesAgentProtocol::Fd fd = request.fds.empty() ? nullptr : std::move(request.fds.front());
        switch (spec->op) {
        case PXI::Op::item:
            object->item(text("domain"), text("item"), recordReply);
            return true;
        case PXI::Op::list:
            object->list(text("domain"), text("folder"), recordsReply);
            return true;
        case PXI::Op::listAll:
            object->listAll(text("domain"), recordsReply);
            return true;
        case PXI::Op::syncAnchor:
            object->syncAnchor(text("domain"), [answer](QString anchor) { answer({.anchor = std::move(anchor)}); });
            return true;
        case PXI::Op::download:
            object->download(text("domain"), text("item"), std::move(fd), errorReply);
            return true;
        case PXI::Op::upload:
            object->upload(text("domain"), std::move(fd), text("into"), text("name"), recordReply);
            return true;
        case PXI::Op::replaceContents:
            object->replaceContents(text("domain"), text("item"), std::move(fd), recordReply);
            return true;
        case PXI::Op::remove:
            object->remove(text("domain"), text("item"), errorReply);
            return true;
        case PXI::Op::rename:
            object->rename(text("domain"), text("item"), text("to"), recordReply);
            return true;
        case PXI::Op::move:
            object->move(text("domain"), text("item"), text("into"), recordReply);
            return true;
        case PXI::Op::createFolder:
            object->createFolder(text("domain"), text("named"), text("in"), recordReply);
            return true;
        case PXI::Op::thumbnail:
            object->thumbnail(
                text("domain"), text("item"), a.value(QStringLiteral("maxPixelSize")).toInteger(), text("request"),
                [answer](DataAnswer r) { answer({.data = std::move(r.data), .error = std::move(r.error)}); });
            return true;
        case PXI::Op::cancelThumbnails:
        case PXI::Op::catalogChanged:
            return false;
        }
        return false;
    };
    exported.message = [object](qv::platform::XpcEnvelope&& message) {
        const auto spec = PXI::specFor(PXI::Protocol::agent, message.op);
        if (!spec || spec->reply != PXI::ReplyKind::oneWay)
            return false;
        if (!PXI::checkArguments(*spec, message.args, qsizetype(message.fds.size())))
            return false;
        object->cancelThumbnails(message.args.value(QStringLiteral("request")).toString());
        return true;
    };
    return exported;
}

}  // namespace qv::phonesxpc
