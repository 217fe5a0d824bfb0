#pragma once

#include <memory>
#include <optional>

#include <QPointer>
#include <QString>

#include "ExplorerCore/ConflictChoice.h"
#include "ExplorerCore/ConflictPolicy.h"

class QWidget;

namespace qv::explorerapp {

class ExplorerDialogs;
class OperationProgressSheet;

/// Asks the name conflicts of one copy or move, one at a time, and remembers an answer given with apply-to-all for
/// the rest of that operation. The operation's policy holds it weakly: once it is gone, every conflict answers
/// `cancelAll`. Lives on the main thread; the policy's callback is called on the operation's worker.
class ConflictPrompter final : public std::enable_shared_from_this<ConflictPrompter> {
public:
    ConflictPrompter(QPointer<QWidget> host, std::shared_ptr<ExplorerDialogs> dialogs);

    /// Blocks the worker until the answer comes from the main thread, or answers `cancelAll` once the operation's
    /// stop token is raised.
    explorer::ConflictPolicy policy();
    /// The operation's progress sheet, whose reveal is held while a question is open and which carries it.
    void setSheet(OperationProgressSheet* sheet);
    std::optional<explorer::ConflictChoice> remembered() const { return m_remembered; }

private:
    struct Exchange;
    static void choose(std::shared_ptr<ConflictPrompter> self, QString existing, std::shared_ptr<Exchange> exchange);

    QPointer<QWidget> m_host;
    std::shared_ptr<ExplorerDialogs> m_dialogs;
    std::optional<explorer::ConflictChoice> m_remembered;
    QPointer<OperationProgressSheet> m_sheet;
};

}  // namespace qv::explorerapp
