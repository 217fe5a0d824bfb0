#include <QFileInfo>

#include "PaintApp/BusyTask.h"
#include "PaintApp/PaintDocument.h"
#include "PaintApp/PaintDocumentWindow.h"
#include "PaintApp/PaintWindowController.h"
#include "PaintApp/ShownFileName.h"

namespace qv::paintapp {

bool PaintWindowController::fileChangedOnDisk() const
{
    const std::optional<QUrl>& url = m_document->fileUrl();
    if (!url || !m_diskStamp)
        return false;
    // A file that cannot be stamped (gone, unreadable) counts as unchanged.
    const std::optional<FileStamp> now = FileStamp::read(url->toLocalFile());
    return now && (now->modificationDate != m_diskStamp->modificationDate || now->size != m_diskStamp->size);
}

QCoro::Task<> PaintWindowController::checkDiskOnFocus()
{
    if (m_isBusy || !fileChangedOnDisk())
        co_return;
    QPointer self(this);
    const QUrl url = *m_document->fileUrl();
    const std::shared_ptr<BusyTask> task = beginBusyOperation();
    switch (co_await askAboutDiskChange()) {
    case DiskChangeAnswer::reload:
        if (self && !task->isCancelled())
            co_await self->load(url, task);
        break;
    case DiskChangeAnswer::keepMine:
        if (self && !task->isCancelled())
            self->m_diskStamp = FileStamp::read(url.toLocalFile());
        break;
    case DiskChangeAnswer::cancel:
        // Asked again when the user next comes back to the program.
        break;
    }
    if (self)
        self->endBusyOperation(task);
}

QCoro::Task<DiskChangeAnswer> PaintWindowController::askAboutDiskChange()
{
    const QPointer<QWidget> host = questionHost();
    const std::shared_ptr<PaintWindowQuestions> questions = m_questions;
    if (!host || !questions)
        co_return DiskChangeAnswer::cancel;
    const std::optional<QUrl>& url = m_document->fileUrl();
    const QString name = url ? ShownFileName::text(QFileInfo(url->toLocalFile()).fileName()) : QString();
    QPointer self(this);
    const bool overProgress = isShowingProgress();
    if (overProgress)
        ++m_alertsOverProgress;
    const DiskChangeAnswer answer = co_await questions->askAboutDiskChange(host, name);
    if (self && overProgress)
        --self->m_alertsOverProgress;
    co_return answer;
}

}  // namespace qv::paintapp
