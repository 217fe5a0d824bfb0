#pragma once

#include <QString>

#include "NotesCore/LineEnding.h"
#include "NotesCore/TextEncoding.h"

namespace qv::notes {

/// What reading a file's bytes gave: the text (LF breaks unless it looks binary and mixes kinds) and how to
/// write it back.
struct DetectionResult {
    QString text;
    TextEncoding encoding = TextEncoding::utf8;
    LineEnding lineEnding = LineEnding::lf;
    bool hadBOM = false;

    bool operator==(const DetectionResult&) const = default;
};

}  // namespace qv::notes
