#pragma once

#include <variant>

#include <QtGlobal>

namespace qv::explorer {

/// What a selection holds, for the commands that depend on it.
struct SelectionKind {
    struct None {
        bool operator==(const None&) const = default;
    };
    struct Files {
        qint64 count = 0;
        bool operator==(const Files&) const = default;
    };
    struct Mixed {
        qint64 count = 0;
        bool includesVolume = false;
        bool operator==(const Mixed&) const = default;
    };
    struct Folder {
        bool operator==(const Folder&) const = default;
    };
    struct Volume {
        bool operator==(const Volume&) const = default;
    };
    using Value = std::variant<None, Files, Mixed, Folder, Volume>;

    /// Nothing selected: none; with a volume, volume alone or mixed; files only: files; one folder: folder.
    static Value of(qint64 files, qint64 folders, qint64 volumes);
};

}  // namespace qv::explorer
