#include "NotesCore/TextFile.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include "NotesCore/EncodingDetector.h"
#include "NotesCore/EncodingScan.h"
#include "QuorvelleCore/Documents/DocumentFileWriter.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/UniqueFd.h"

namespace qv::notes::TextFile {

namespace {

SuiteError systemError(int code, const QString& path)
{
    SuiteError error{QStringLiteral("file"), code, QString()};
    // The cause in the suite's words where it has them (a file gone, a read refused), else in the system's, which
    // follow the system's locale rather than the language chosen for the suite.
    error.message = QStringLiteral("%1: %2").arg(path, readFailureReason(error));
    return error;
}

// Hands each chunk from the file's offset to its end to `take`, which returns false to stop early. Whether
// the end was reached, or the errno of a failed read.
template <class Take>
Expected<bool, int> readChunks(int fd, QByteArray& buffer, Take take)
{
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), size_t(buffer.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Unexpected(errno);
        if (n == 0)
            return true;
        if (!take(QByteArrayView(buffer).first(n)))
            return false;
    }
}

constexpr qsizetype kChunkBytes = 1 << 20;

Expected<TextDocument, TextFileFailure> readFile(const QString& path, const QUuid& draftID, QList<qsizetype>* starts)
{
    const QByteArray native = qv::FileNameCodec::encode(path);
    // Checked on the link's target; when the target cannot be examined, the read below says why.
    struct stat target {};
    if (::stat(native.constData(), &target) == 0) {
        if (!S_ISREG(target.st_mode))
            return Unexpected(TextFileError::notRegularFile);
        if (target.st_size > maximumBytes)
            return Unexpected(TextFileError::tooLarge);
    }
    // Non-blocking open, so that a FIFO swapped in since the check cannot hang the reader.
    const UniqueFd fd(::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0)
        return Unexpected(systemError(errno, path));
    struct stat opened {};
    if (::fstat(fd.get(), &opened) != 0)
        return Unexpected(systemError(errno, path));
    if (!S_ISREG(opened.st_mode))
        return Unexpected(TextFileError::notRegularFile);
    if (opened.st_size > maximumBytes)
        return Unexpected(TextFileError::tooLarge);

    // One small buffer, never a copy of the whole file. A scan decides the encoding and a decoder writes the text.
    // When the first chunk shows a UTF-16 or windows-1252 text of the file's size, decoding runs in the same
    // pass and its text is kept if the whole scan agrees; otherwise a second pass decodes the scan's plans.
    QByteArray buffer(kChunkBytes, Qt::Uninitialized);
    EncodingScan scan;
    std::optional<DecodingPlan> early;
    std::optional<PlannedDecoder> earlyDecoder;
    // A UTF-16 mark comes first whatever follows: while its text decodes, the rest needs no scan.
    bool markDecides = false;
    qint64 total = 0;
    const auto scanned = readChunks(fd.get(), buffer, [&](QByteArrayView chunk) {
        const qint64 offset = total;
        total += chunk.size();
        if (total > maximumBytes)
            return false;
        if (!markDecides)
            scan.feed(chunk);
        if (offset == 0 && (early = scan.expectedPlan(opened.st_size))) {
            earlyDecoder.emplace(*early);
            markDecides = early->hadBOM;
        }
        if (earlyDecoder) {
            const qint64 skip = std::clamp<qint64>(early->skip - offset, 0, chunk.size());
            if (!earlyDecoder->feed(chunk.sliced(skip)) && markDecides)
                return false;
        }
        return true;
    });
    if (!scanned)
        return Unexpected(systemError(scanned.error(), path));
    if (total > maximumBytes)
        return Unexpected(TextFileError::tooLarge);
    // A plan that failed on the very bytes the scan saw is not tried again.
    bool earlyFailed = false;
    if (earlyDecoder && *scanned && (markDecides ? total == opened.st_size : scan.plans().first() == *early)) {
        if (auto text = earlyDecoder->finish())
            return TextDocument(finishDetection(std::move(*text), *early, starts), path, draftID);
        earlyFailed = !markDecides;
    }
    earlyDecoder.reset();
    if (markDecides) {
        // The mark's text did not decode, or the file changed its size: the whole scan after all.
        if (::lseek(fd.get(), 0, SEEK_SET) < 0)
            return Unexpected(systemError(errno, path));
        scan = EncodingScan();
        const auto rescanned = readChunks(fd.get(), buffer, [&](QByteArrayView chunk) {
            scan.feed(chunk);
            return scan.size() <= maximumBytes;
        });
        if (!rescanned)
            return Unexpected(systemError(rescanned.error(), path));
        if (!*rescanned)
            return Unexpected(TextFileError::tooLarge);
    }
    // A UTF-16 plan that meets an unpaired surrogate gives way to the next; windows-1252, last, takes anything.
    for (const DecodingPlan& plan : scan.plans()) {
        if (earlyFailed && plan == *early)
            continue;
        if (::lseek(fd.get(), plan.skip, SEEK_SET) < 0)
            return Unexpected(systemError(errno, path));
        PlannedDecoder decoder(plan);
        qint64 decoded = plan.skip;
        const auto fits = readChunks(fd.get(), buffer, [&](QByteArrayView chunk) {
            decoded += chunk.size();
            return decoded <= scan.size() && decoder.feed(chunk);
        });
        if (!fits)
            return Unexpected(systemError(fits.error(), path));
        if (auto text = *fits ? decoder.finish() : std::nullopt)
            return TextDocument(finishDetection(std::move(*text), plan, starts), path, draftID);
    }

    // The file changed between the passes: detect on one copy of it instead.
    if (::lseek(fd.get(), 0, SEEK_SET) < 0)
        return Unexpected(systemError(errno, path));
    QByteArray bytes;
    const auto copied = readChunks(fd.get(), buffer, [&](QByteArrayView chunk) {
        bytes.append(chunk);
        return bytes.size() <= maximumBytes;
    });
    if (!copied)
        return Unexpected(systemError(copied.error(), path));
    if (!*copied)
        return Unexpected(TextFileError::tooLarge);
    TextDocument document(EncodingDetector::detect(bytes), path, draftID);
    if (starts)
        *starts = LineIndex(document.text).starts;
    return document;
}

}  // namespace

Expected<TextDocument, TextFileFailure> read(const QString& path, const QUuid& draftID)
{
    return readFile(path, draftID, nullptr);
}

Expected<IndexedDocument, TextFileFailure> readIndexed(const QString& path, const QUuid& draftID)
{
    QList<qsizetype> starts;
    auto document = readFile(path, draftID, &starts);
    if (!document)
        return Unexpected(document.error());
    const qsizetype length = document->text.size();
    return IndexedDocument{std::move(*document), LineIndex::fromStarts(std::move(starts), length)};
}

Expected<void, TextFileFailure> write(const TextDocument& document)
{
    if (!document.fileURL)
        return Unexpected(TextFileError::noDestination);
    return write(document, *document.fileURL);
}

Expected<void, TextFileFailure> write(const TextDocument& document, const QString& path)
{
    const auto bytes = document.encoded();
    if (!bytes)
        return Unexpected(TextFileError::unrepresentable);
    if (auto written = DocumentFileWriter::write(*bytes, path); !written)
        return Unexpected(written.error());
    return {};
}

std::optional<qint64> byteSize(const QString& path)
{
    struct stat target {};
    if (::stat(qv::FileNameCodec::encode(path).constData(), &target) != 0)
        return std::nullopt;
    return qint64(target.st_size);
}

}  // namespace qv::notes::TextFile
