#include <cstdio>
#include <limits>

#include <QJsonArray>
#include <QJsonObject>

#include "Commands.h"
#include "NotesCore/DraftStore.h"
#include "NotesCore/FileDraftStorage.h"
#include "NotesCore/FindReplace.h"
#include "NotesCore/LineIndex.h"
#include "NotesCore/TextDocument.h"
#include "NotesCore/TextFile.h"
#include "NotesCore/WordCount.h"
#include "QuorvelleCore/Foundation/CharacterBoundaries.h"

// qvctl notes: the text editor's model from outside.
//   detect FILE                      {"encoding","lineEnding","hadBOM","looksBinary"} with the stored raw values
//   roundtrip FILE                   the file read as the editor reads it, written back to stdout unchanged
//   count FILE                       {"lines","words","characters"}
//   find FILE NEEDLE [--case-sensitive] [--whole-word] [--first N]   {"count","ranges":[[location,length],...]}
//   draft-save DIR TEXT              saves one untitled draft into DIR; prints {"id","errors"}, each error on stderr
// Exit status: 0 done, 1 the file or the draft failed, 2 usage.
namespace qvctl {

namespace {

using namespace qv::notes;

std::optional<TextDocument> readDocument(const QString& path)
{
    auto doc = TextFile::read(path, QUuid::createUuid());
    if (!doc) {
        err(QStringLiteral("error: ") + localizedDescription(doc.error()));
        return std::nullopt;
    }
    return std::move(*doc);
}

QString compact(const QJsonObject& o)
{
    return QString::fromUtf8(qv::json::toBytes(o));
}

int detect(const QStringList& args)
{
    if (args.size() != 1)
        return wrongLine();
    const auto doc = readDocument(args[0]);
    if (!doc)
        return 1;
    out(compact(QJsonObject{
        {QStringLiteral("encoding"), qv::rawString(doc->encoding)},
        {QStringLiteral("lineEnding"), qv::rawString(doc->lineEnding)},
        {QStringLiteral("hadBOM"), doc->hadBOM},
        {QStringLiteral("looksBinary"), doc->looksBinary()},
    }));
    return 0;
}

int roundtrip(const QStringList& args)
{
    if (args.size() != 1)
        return wrongLine();
    const auto doc = readDocument(args[0]);
    if (!doc)
        return 1;
    const auto bytes = doc->encoded();
    if (!bytes) {
        err(QStringLiteral("error: ") + errorDescription(TextFileError::unrepresentable));
        return 1;
    }
    fwrite(bytes->constData(), 1, size_t(bytes->size()), stdout);
    fflush(stdout);
    return 0;
}

int count(const QStringList& args)
{
    if (args.size() != 1)
        return wrongLine();
    const auto doc = readDocument(args[0]);
    if (!doc)
        return 1;
    const qv::CharacterBoundaries characters(doc->text);
    out(compact(QJsonObject{
        {QStringLiteral("lines"), QJsonValue(LineIndex(doc->text).lineCount())},
        {QStringLiteral("words"), QJsonValue(WordCount::count(doc->text))},
        {QStringLiteral("characters"), QJsonValue(characters.count(0, doc->text.size()))},
    }));
    return 0;
}

int find(const QStringList& args)
{
    if (args.size() < 2)
        return wrongLine();
    FindOptions options{false, false, false};
    qsizetype first = 10;
    for (qsizetype i = 2; i < args.size(); ++i) {
        if (args[i] == u"--case-sensitive") {
            options.caseSensitive = true;
        } else if (args[i] == u"--whole-word") {
            options.wholeWord = true;
        } else if (args[i] == u"--first" && i + 1 < args.size()) {
            first = integerArgument(args[++i], 0, std::numeric_limits<qint64>::max(), "--first");
        } else {
            return wrongLine();
        }
    }
    const auto doc = readDocument(args[0]);
    if (!doc)
        return 1;
    QJsonArray ranges;
    const qsizetype n = FindReplace::enumerateMatches(doc->text, args[1], options, [&](TextRange r) {
        if (ranges.size() < first)
            ranges.append(QJsonArray{QJsonValue(r.location), QJsonValue(r.length)});
        return true;
    });
    out(compact(QJsonObject{{QStringLiteral("count"), QJsonValue(n)}, {QStringLiteral("ranges"), ranges}}));
    return 0;
}

int draftSave(const QStringList& args)
{
    if (args.size() != 2)
        return wrongLine();
    auto storage = std::make_shared<FileDraftStorage>(args[0]);
    DraftStore store(storage, 30, true);
    int errors = 0;
    QObject::connect(&store, &DraftStore::errorRecorded, &store, [&](const DraftError& e) {
        ++errors;
        err(QStringLiteral("error: ") + localizedDescription(e));
    });
    TextDocument doc = TextDocument::newDocument(QUuid::createUuid());
    doc.text = args[1];
    doc.isDirty = true;
    store.save(doc, 0, qv::WallClock::now());
    store.drain();
    out(compact(
        QJsonObject{{QStringLiteral("id"), qv::json::encode(doc.draftID)}, {QStringLiteral("errors"), errors}}));
    return errors == 0 ? 0 : 1;
}

const Verb kNotesVerbs[] = {
    {"detect", "FILE   {\"encoding\",\"lineEnding\",\"hadBOM\",\"looksBinary\"} with the stored raw values", detect},
    {"roundtrip", "FILE   the file read as the editor reads it, written back to stdout unchanged", roundtrip},
    {"count", "FILE   {\"lines\",\"words\",\"characters\"}", count},
    {"find",
     "FILE NEEDLE [--case-sensitive] [--whole-word] [--first N]   {\"count\",\"ranges\":[[location,length],...]}",
     find},
    {"draft-save", "DIR TEXT   saves one untitled draft into DIR; prints {\"id\",\"errors\"}, exit 1 on errors",
     draftSave},
};

}  // namespace

Subcommand notesSubcommand()
{
    return {"notes", "the text editor's model", {kNotesVerbs}};
}

}  // namespace qvctl
