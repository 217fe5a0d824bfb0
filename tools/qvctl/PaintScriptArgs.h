#pragma once

#include <optional>

#include <QString>
#include <QStringList>

#include "PaintCore/PixelSize.h"
#include "PaintCore/RGBA.h"

namespace qvctl {

/// RRGGBBAA in hexadecimal.
std::optional<qv::paint::RGBA> parseColor(const QString& text);
/// WxH, refused outside the image limits.
std::optional<qv::paint::PixelSize> parseSize(const QString& text);

/// The arguments the script-running paint verbs share: SCRIPT.json --size WxH [--fill RRGGBBAA] [--out FILE].
struct PaintScriptArgs {
    QString scriptPath;
    QString outPath;
    std::optional<qv::paint::PixelSize> size;
    qv::paint::RGBA fill = qv::paint::RGBA::white;
};
/// Nothing after the error has been printed (the verb then exits 2); whether the script, size and output are
/// required is the verb's to check.
std::optional<PaintScriptArgs> parsePaintScriptArgs(const QString& verb, const QStringList& args);

}  // namespace qvctl
