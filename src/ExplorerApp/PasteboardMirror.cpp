#include "ExplorerApp/PasteboardMirror.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QCoro/QCoroTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QUrl>

#include "Platform/DesktopEntry.h"
#include "PlatformX11/UriList.h"
#include "PlatformX11/X11SelectionReader.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Foundation/Log.h"

namespace qv::explorerapp {

namespace {

/// The targets the mirror reads; anything else an owner offers is never converted.
const QByteArrayList kMirrorTargets{platform::kUriListType, platform::kGnomeCopiedFilesType,
                                    platform::kKdeCutSelectionType, PasteboardMirror::cutType};

/// The process's one reader, while some mirror holds it.
std::weak_ptr<platform::X11SelectionReader>& sharedMirrorReader()
{
    static std::weak_ptr<platform::X11SelectionReader> shared;
    return shared;
}

/// The mirrors over the shared reader, told of each change of the clipboard's owner. Main thread only.
QList<QPointer<PasteboardMirror>>& ownerFollowers()
{
    static QList<QPointer<PasteboardMirror>> followers;
    return followers;
}

}  // namespace

PasteboardMirror::PasteboardMirror(std::shared_ptr<platform::X11SelectionReader> reader, QObject* parent)
    : QObject(parent), m_reader(std::move(reader))
{
    if (m_reader && m_reader == sharedMirrorReader().lock()) {
        ownerFollowers().removeAll(nullptr);
        ownerFollowers().append(this);
    }
}

std::shared_ptr<platform::X11SelectionReader> PasteboardMirror::sharedReader()
{
    std::weak_ptr<platform::X11SelectionReader>& shared = sharedMirrorReader();
    if (auto reader = shared.lock())
        return reader;
    platform::X11SelectionReader::Options options;
    options.threadName = QStringLiteral("app.quorvelle.explorer.pasteboard");
    // Another program's copy reaches no signal of ours: the owner change makes every mirror read again.
    options.ownerChanged = [](quint64) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [] {
                const QList<QPointer<PasteboardMirror>> followers = ownerFollowers();
                for (const QPointer<PasteboardMirror>& mirror : followers)
                    if (mirror)
                        mirror->refresh();
            },
            Qt::QueuedConnection);
    };
    auto started = platform::X11SelectionReader::start(options);
    if (!started) {
        qCWarning(lcExplorer).noquote() << "leitor da área de transferência indisponível:" << started.error();
        return nullptr;
    }
    std::shared_ptr<platform::X11SelectionReader> reader = std::move(*started);
    shared = reader;
    return reader;
}

quint64 PasteboardMirror::changeCount() const
{
    return m_reader ? m_reader->changeCount() : 0;
}

Expected<std::optional<explorer::ClipboardState>, QString>
PasteboardMirror::stateFromOffers(const QHash<QByteArray, QByteArray>& offers)
{
    const std::optional<platform::FileList> list = platform::readFileList(offers);
    if (!list)
        return std::nullopt;
    if (!list->notAFile.isEmpty())
        return Unexpected(QString::fromLatin1(list->notAFile));
    QStringList paths;
    for (const QUrl& url : list->urls)
        paths.append(platform::localFilePath(url));
    explorer::ClipboardState state;
    // Only the presence of the private type counts, never its bytes.
    if (offers.contains(cutType) || list->mode == platform::FileListMode::cut)
        state.cut(paths);
    else
        state.copy(paths);
    return state;
}

QString PasteboardMirror::notAFileMessage(const QString& address)
{
    // An address is ASCII (its other bytes escaped); a long one is cut in its middle, as names are.
    constexpr qsizetype shownLength = 160;
    const QString shown =
        address.size() <= shownLength ? address : address.left(shownLength / 2) + u'…' + address.right(shownLength / 2);
    return L::string(QStringLiteral("explorer.paste.notAFile")).arg(shown);
}

QCoro::Task<bool> PasteboardMirror::readPresent(QPointer<PasteboardMirror> mirror)
{
    if (!mirror)
        co_return false;
    mirror->refresh();
    // The reader's own time-outs bound the read.
    while (mirror && mirror->isReading())
        co_await QCoro::sleepFor(std::chrono::milliseconds(10));
    co_return bool(mirror);
}

void PasteboardMirror::write(const explorer::ClipboardState& state)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (state.isEmpty() || !state.mode()) {
        // Qt gives up only a selection it owns: take it first, so that no other owner's content stays.
        if (!clipboard->ownsClipboard())
            clipboard->setMimeData(new QMimeData);
        clipboard->clear();
        return;
    }
    auto* data = new QMimeData;
    QList<QUrl> urls;
    QStringList names;
    for (const QString& path : state.urls()) {
        // From the name's bytes, so that a name that is not UTF-8 is pasted whole.
        urls.append(QUrl::fromEncoded(platform::DesktopEntry::fileUri(FileNameCodec::encode(path))));
        names.append(QFileInfo(path).fileName());
    }
    const bool cut = *state.mode() == explorer::ClipboardMode::cut;
    platform::writeFileList(*data, urls, cut ? platform::FileListMode::cut : platform::FileListMode::copy);
    data->setText(names.join(u'\n'));
    if (cut)
        data->setData(QString::fromLatin1(cutType), QByteArray(1, '\x01'));
    clipboard->setMimeData(data);
}

void PasteboardMirror::refresh()
{
    if (!m_reader || m_reading)
        return;
    if (m_readCount == m_reader->changeCount())
        return;
    m_reading = true;
    QPointer<PasteboardMirror> self(this);
    m_reader->post([self](platform::X11SelectionReader::Session& session) {
        using Status = platform::X11SelectionReader::Status;
        QHash<QByteArray, QByteArray> offers;
        QByteArrayList targets = session.targets();
        // No targets is either an empty clipboard or an owner that did not answer: only the latter keeps the
        // last answer, so that Paste stays as it was.
        bool gaveUp = false;
        if (targets.isEmpty()) {
            const Status status = session.convert(QByteArrayLiteral("TARGETS")).status;
            gaveUp = status == Status::timedOut || status == Status::abandoned;
        }
        for (const QByteArray& target : kMirrorTargets) {
            if (gaveUp || !targets.contains(target))
                continue;
            const platform::X11SelectionReader::Conversion conversion = session.convert(target);
            if (conversion.status == Status::read)
                offers.insert(target, conversion.data);
            else if (conversion.status == Status::timedOut || conversion.status == Status::abandoned)
                gaveUp = true;
        }
        Expected<std::optional<explorer::ClipboardState>, QString> state = stateFromOffers(offers);
        // A selection that changed during the read is read again.
        const std::optional<quint64> readAt =
            session.changed() ? std::nullopt : std::optional<quint64>(session.changeCount());
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, state = std::move(state), readAt, gaveUp] {
                if (self)
                    self->adopt(state, readAt, gaveUp);
            },
            Qt::QueuedConnection);
    });
}

void PasteboardMirror::adopt(Expected<std::optional<explorer::ClipboardState>, QString> state,
                             std::optional<quint64> count, bool gaveUp)
{
    m_reading = false;
    // A read that gave up saw nothing: the next refresh asks the owner again.
    m_readCount = gaveUp ? std::nullopt : count;
    // An owner that did not answer is not asked again at once; a read abandoned because the selection changed
    // meanwhile (no count) reads the new owner now, or its copy would wait for the next menu.
    if (gaveUp && count)
        return;
    if (!gaveUp) {
        std::optional<explorer::ClipboardState> files = state.value_or(std::nullopt);
        QString notAFile = state ? QString() : state.error();
        const bool differs = files != m_lastRead || notAFile != m_notAFile;
        m_lastRead = std::move(files);
        m_notAFile = std::move(notAFile);
        if (differs)
            Q_EMIT changed();
    }
    if (m_reader && m_readCount != m_reader->changeCount())
        refresh();
}

explorer::ClipboardState PasteboardMirror::finishPaste(const explorer::ClipboardState& local,
                                                       const explorer::ClipboardState& pasted, quint64 startedAt)
{
    if (pasted.mode() != explorer::ClipboardMode::cut)
        return local;
    explorer::ClipboardState result = local;
    if (result == pasted)
        result.consumeAfterPaste();
    if (changeCount() == startedAt)
        write(result);
    return result;
}

}  // namespace qv::explorerapp

#include "moc_PasteboardMirror.cpp"
