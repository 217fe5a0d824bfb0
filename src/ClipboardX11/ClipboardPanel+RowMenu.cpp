#include "ClipboardX11/ClipboardPanel.h"

#include <algorithm>

#include <QAction>
#include <QDrag>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>

#include "ClipboardX11/ClipboardDragData.h"
#include "ClipboardX11/ClipboardListModel.h"
#include "ClipboardX11/ClipboardListView.h"
#include "ClipboardX11/ClipboardRowMenu.h"
#include "QuorvelleCoreUI/RerurToolTip.h"

namespace qv::clipboard {

// MARK: the row menu

std::unique_ptr<QMenu> ClipboardPanel::makeRowMenu(int row)
{
    const QList<ClipboardItem>& items = m_model->items();
    if (row < 0 || row >= items.size())
        return nullptr;
    const ClipboardItem& item = items.at(row);
    // The panel's own: a press on it is no press elsewhere.
    auto menu = std::make_unique<QMenu>(this);
    menu->setObjectName(QStringLiteral("clipboardPanel.rowMenu"));
    menu->setAccessibleName(item.rowPreview());
    static const char* const names[] = {"clipboardPanel.rowMenu.copy", "clipboardPanel.rowMenu.togglePin",
                                        "clipboardPanel.rowMenu.pastePlain", "clipboardPanel.rowMenu.revealFiles",
                                        "clipboardPanel.rowMenu.remove"};
    for (const ClipboardRowMenu::Entry& entry : ClipboardRowMenu::entries(item, m_pastesOnChoose, m_targetAppName)) {
        if (!entry.command) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(entry.title);
        const int command = int(*entry.command);
        action->setObjectName(QString::fromLatin1(names[command]));
        action->setData(item.id());
        connect(action, &QAction::triggered, this, [self = QPointer(this), command, id = item.id()] {
            if (self)
                self->performRowCommand(command, id);
        });
    }
    return menu;
}

std::unique_ptr<QMimeData> ClipboardPanel::makeDragData()
{
    if (m_dragFolder)
        m_dragFolder->remove();
    m_dragFolder = std::make_shared<DragFolder>();
    return ClipboardDragData::make(selectedItems(), m_dragImageFormat, m_dragFolder);
}

void ClipboardPanel::startRowDrag()
{
    std::unique_ptr<QMimeData> data = makeDragData();
    if (!data)
        return;
    auto* drag = new QDrag(m_list);
    drag->setMimeData(data.release());
    drag->exec(Qt::CopyAction, Qt::CopyAction);
    if (isVisible())
        takeKeyboard(1);
}

void ClipboardPanel::onRowMenuRequested(const QPoint& viewportPosition)
{
    const QModelIndex index = m_list->indexAt(viewportPosition);
    if (!index.isValid())
        return;
    const std::unique_ptr<QMenu> menu = makeRowMenu(index.row());
    if (!menu)
        return;
    // A widget's keyboard grab outranks an open menu: while the field holds it, the menu's keys would move the
    // list's selection and choose a row. The field gives it up until the menu closes.
    if (m_holdsKeyboard && m_env.releaseKeyboard)
        m_env.releaseKeyboard(m_field);
    m_holdsKeyboard = false;
    menu->exec(m_list->viewport()->mapToGlobal(viewportPosition));
    if (isVisible())
        takeKeyboard(1);
}

void ClipboardPanel::performRowCommand(int command, const QUuid& id)
{
    const QList<ClipboardItem>& items = m_model->items();
    const auto found = std::find_if(items.begin(), items.end(), [&](const ClipboardItem& i) { return i.id() == id; });
    if (found == items.end())
        return;
    const ClipboardItem item = *found;
    switch (ClipboardRowMenu::Command(command)) {
    case ClipboardRowMenu::Command::copy: {
        const QList<ClipboardItem> selected = selectedItems();
        const bool inSelection =
            selected.size() > 1
            && std::any_of(selected.begin(), selected.end(), [&](const auto& s) { return s.id() == id; });
        const QList<ClipboardItem> copied = inSelection ? selected : QList<ClipboardItem>{item};
        dismiss();
        Q_EMIT copyRequested(copied);
        return;
    }
    case ClipboardRowMenu::Command::togglePin:
        Q_EMIT togglePinRequested(id);
        return;
    case ClipboardRowMenu::Command::pastePlain:
        choose(item, true);
        return;
    case ClipboardRowMenu::Command::revealFiles:
        if (const auto* files = std::get_if<payload::Files>(&item.payload())) {
            const QList<QUrl> urls = files->urls;
            dismiss();
            Q_EMIT revealFilesRequested(urls);
        }
        return;
    case ClipboardRowMenu::Command::remove:
        m_pendingRow = selectedRow();
        Q_EMIT removeRequested(id);
        return;
    }
}

void ClipboardPanel::updateRowToolTip(const QPoint& viewportPosition)
{
    const QModelIndex index = m_list->indexAt(viewportPosition);
    const QString text = index.isValid() ? index.data(Qt::ToolTipRole).toString() : QString();
    if (text == m_rowToolTip)
        return;
    m_rowToolTip = text;
    setRerurToolTip(m_list->viewport(), text);
}

}  // namespace qv::clipboard
