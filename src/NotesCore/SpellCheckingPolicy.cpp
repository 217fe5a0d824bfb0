#include "NotesCore/SpellCheckingPolicy.h"

#include <QFileInfo>

#include "NotesCore/NotesSettings.h"

namespace qv::notes::SpellCheckingPolicy {

namespace {

struct TypeExtensions {
    SpellCheckFileType type;
    QSet<QString> extensions;
};

const std::array<TypeExtensions, 5>& typeTable()
{
    static const std::array<TypeExtensions, 5> table{{
        {SpellCheckFileType::txt, {"txt", "text"}},
        {SpellCheckFileType::md, {"md", "markdown"}},
        {SpellCheckFileType::subtitles, {"srt", "ass", "ssa", "vtt", "sub"}},
        {SpellCheckFileType::lrc, {"lrc"}},
        {SpellCheckFileType::lic, {"lic"}},
    }};
    return table;
}

/// What follows the last dot of the file name; leading dots only mark a hidden file (".bashrc" has none).
QString extensionOf(const QString& path)
{
    QString name = QFileInfo(path).fileName();
    while (name.startsWith(u'.'))
        name.remove(0, 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1);
}

}  // namespace

const QSet<QString>& excludedExtensions()
{
    static const QSet<QString> excluded{
        "log",   "json", "xml",   "ini",        "csv",  "tsv",   "cfg",  "conf", "config", "plist", "toml",
        "yaml",  "yml",  "env",   "properties", "sql",  "sh",    "zsh",  "bash", "bat",    "cmd",   "ps1",
        "swift", "m",    "mm",    "c",          "h",    "cpp",   "hpp",  "cc",   "cs",     "java",  "kt",
        "go",    "rs",   "py",    "rb",         "php",  "pl",    "lua",  "js",   "jsx",    "ts",    "tsx",
        "mjs",   "cjs",  "html",  "htm",        "css",  "scss",  "less", "vue",  "svelte", "dart",  "scala",
        "r",     "jl",   "ex",    "exs",        "erl",  "hs",    "ml",   "clj",  "lisp",   "el",    "vim",
        "make",  "mk",   "cmake", "gradle",     "diff", "patch", "reg",  "inf",  "url",
    };
    return excluded;
}

bool checksWholeDocument(qsizetype utf16Length)
{
    return utf16Length <= wholeDocumentCheckLimit;
}

bool isEligible(const QString& fileExtension)
{
    return !excludedExtensions().contains(fileExtension.toLower());
}

bool isEligible(const std::optional<QString>& filePath)
{
    return !filePath || isEligible(extensionOf(*filePath));
}

std::optional<SpellCheckFileType> fileType(const QString& fileExtension)
{
    const QString lower = fileExtension.toLower();
    if (excludedExtensions().contains(lower))
        return std::nullopt;
    for (const auto& row : typeTable()) {
        if (row.extensions.contains(lower))
            return row.type;
    }
    return SpellCheckFileType::other;
}

std::optional<SpellCheckFileType> fileType(const std::optional<QString>& filePath)
{
    if (!filePath)
        return SpellCheckFileType::txt;
    return fileType(extensionOf(*filePath));
}

bool isEligible(const QString& fileExtension, const std::set<SpellCheckFileType>& types)
{
    const auto type = fileType(fileExtension);
    return type && types.contains(*type);
}

bool isEligible(const std::optional<QString>& filePath, const std::set<SpellCheckFileType>& types)
{
    const auto type = fileType(filePath);
    return type && types.contains(*type);
}

bool isEnabled(const NotesSettings& settings, const std::optional<QString>& filePath)
{
    return settings.checksSpelling && isEligible(filePath, settings.spellCheckedTypes);
}

}  // namespace qv::notes::SpellCheckingPolicy
