#include "ClipboardX11/SystemPasteboardWriter.h"

#include <thread>

#include <QClipboard>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QMimeData>
#include <QStringList>

#include "PlatformX11/UriList.h"
#include "QuorvelleCore/Foundation/Log.h"
#include "QuorvelleCore/Foundation/MainThread.h"

namespace qv::clipboard {

namespace {

QString paths(const QList<QUrl>& urls)
{
    QStringList lines;
    for (const QUrl& url : urls)
        lines.append(url.isLocalFile() ? url.toLocalFile() : url.toString());
    return lines.join(u'\n');
}

}  // namespace

SystemPasteboardWriter::SystemPasteboardWriter(ChangeCount changeCount, std::chrono::milliseconds countWait)
    : m_changeCount(std::move(changeCount)), m_countWait(countWait)
{
}

std::unique_ptr<QMimeData> SystemPasteboardWriter::mimeData(const ClipboardItem& item, bool asPlainText)
{
    auto data = std::make_unique<QMimeData>();
    const bool filled = std::visit(
        [&](const auto& p) {
            using P = std::decay_t<decltype(p)>;
            if constexpr (std::is_same_v<P, payload::Text>) {
                data->setText(p.text);
            } else if constexpr (std::is_same_v<P, payload::RichText>) {
                if (!asPlainText)
                    data->setData(QStringLiteral("text/rtf"), p.rtf);
                data->setText(p.plain);
            } else if constexpr (std::is_same_v<P, payload::Image>) {
                if (asPlainText)
                    return false;
                // The stored bytes as they are: an image object would be encoded again.
                const auto type = ClipboardImageFormat::pasteboardType(p.bytes);
                data->setData(QString::fromLatin1(ClipboardImageFormat::mimeType(type)), p.bytes);
            } else if constexpr (std::is_same_v<P, payload::Files>) {
                if (asPlainText) {
                    data->setText(paths(p.urls));
                } else {
                    platform::writeFileList(*data, p.urls, platform::FileListMode::copy);
                }
            } else {
                return false;
            }
            return true;
        },
        item.payload());
    if (!filled)
        return nullptr;
    return data;
}

qint64 SystemPasteboardWriter::write(const ClipboardItem& item, bool asPlainText)
{
    QV_ASSERT_MAIN_THREAD();
    QClipboard* clipboard = QGuiApplication::clipboard();
    const qint64 before = m_changeCount();
    // Each call below that sets the owner is one change the reader counts.
    qint64 changes = 1;
    if (auto data = mimeData(item, asPlainText)) {
        clipboard->setMimeData(data.release());
    } else {
        // Qt gives up only a selection it owns: take it first, so that no other owner's content stays.
        if (!clipboard->ownsClipboard()) {
            clipboard->setMimeData(new QMimeData);
            ++changes;
        }
        clipboard->clear();
    }
    // The reader sees the new owner through its own connection, a little later; no event loop runs meanwhile,
    // since a nested one could deliver a paste or a capture in the middle of this write.
    const QDeadlineTimer deadline(m_countWait);
    for (;;) {
        const qint64 now = m_changeCount();
        if (now >= before + changes)
            return now;
        if (deadline.hasExpired()) {
            if (!m_warned) {
                m_warned = true;
                qCWarning(lcClipboard) << "the clipboard's owner change was not counted in time";
            }
            return now + 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace qv::clipboard
