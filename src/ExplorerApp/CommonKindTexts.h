#pragma once

#include <optional>

#include <QLocale>
#include <QStringList>

#include "ExplorerCore/KindText.h"

namespace qv::explorerapp {

/// The kinds of the content types most folders hold, which size the kind column before any folder is read. Their
/// texts come from the system's type database, whose files are read on first use: the program has them made off
/// the window's thread as it starts, so that building the first window does not wait on those reads.
class CommonKindTexts {
public:
    /// Begins making the texts for the locale and labels on a worker thread; a later call for the same locale keeps
    /// what the first began.
    static void prefetch(const QLocale& locale, explorer::KindText::Labels labels);
    /// The texts begun by `prefetch` for this locale and labels once they are all made; none while they are being
    /// made (never waits), or when none were begun for them.
    static std::optional<QStringList> ready(const QLocale& locale, const explorer::KindText::Labels& labels);
    /// Made here and now.
    static QStringList make(const QLocale& locale, const explorer::KindText::Labels& labels);
    /// The entry of each common type, in the order of the texts.
    static QList<explorer::FileEntry> entries();
};

}  // namespace qv::explorerapp
