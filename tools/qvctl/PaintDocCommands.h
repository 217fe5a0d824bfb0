#pragma once

#include <QStringList>

namespace qvctl {

/// The help of `paint doc` and `paint pixel`.
extern const char kPaintDocHelp[];
int paintDoc(const QStringList& args);
int paintPixel(const QStringList& args);

}  // namespace qvctl
