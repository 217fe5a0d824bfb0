#include "NotesCore/TextFileError.h"

#include <cerrno>

#include "Platform/ErrnoText.h"

#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Foundation/Overloaded.h"

namespace qv::notes {

namespace {

// A table without the key answers with the key itself, which has no placeholder to fill.
QString withNumber(const QString& format, qint64 n)
{
    return format.contains(u"%1") ? format.arg(n) : format;
}

}  // namespace

QString errorDescription(TextFileError error)
{
    switch (error) {
    case TextFileError::tooLarge:
        return withNumber(L::string(QStringLiteral("notes.error.textFile.tooLarge")), 512);
    case TextFileError::notRegularFile:
        return L::string(QStringLiteral("notes.error.textFile.notRegularFile"));
    case TextFileError::unrepresentable:
        return L::string(QStringLiteral("notes.error.textFile.unrepresentable"));
    case TextFileError::noDestination:
        return L::string(QStringLiteral("notes.error.textFile.noDestination"));
    }
    return {};
}

QString localizedDescription(const TextFileFailure& failure)
{
    return std::visit(overloaded{
                          [](TextFileError e) { return errorDescription(e); },
                          [](const SuiteError& e) { return e.message; },
                      },
                      failure);
}

QString missingFileReason()
{
    return L::string(QStringLiteral("notes.error.textFile.missing"));
}

QString readFailureReason(const TextFileFailure& failure)
{
    return std::visit(overloaded{
                          [](TextFileError e) { return errorDescription(e); },
                          [](const SuiteError& e) {
                              switch (e.code) {
                              case EACCES:
                              case EPERM:
                                  return L::string(QStringLiteral("notes.error.textFile.permissionDenied"));
                              case ENOENT:
                              case ENOTDIR:
                                  return missingFileReason();
                              case EISDIR:
                                  return errorDescription(TextFileError::notRegularFile);
                              default:
                                  return e.code > 0 && e.code < 4096 ? platform::errnoText(int(e.code)) : e.message;
                              }
                          },
                      },
                      failure);
}

}  // namespace qv::notes
