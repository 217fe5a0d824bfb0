#pragma once

#include <QKeySequence>
#include <QList>

#include "PaintCore/PaintCommand.h"
#include "PaintCore/PaintKeyEquivalent.h"
#include "QuorvelleCore/Keys/ShortcutPolicy.h"

// The paint commands' key equivalents as Qt key sequences. All equivalents of a command become the shortcuts of
// its one menu action, the first one shown: Qt menus have neither alternate nor hidden items.
namespace qv::paintapp::PaintMenuKeys {

/// Backspace, Page Up and Page Down become those keys; the rest is the suite's menu key conversion.
QKeySequence keySequence(const paint::PaintKeyEquivalent& equivalent);

/// Every equivalent of the command under the policy, in order, without repeats; empty for one without keys.
QList<QKeySequence> keySequences(paint::PaintCommand command, const ShortcutPolicy& policy);

}  // namespace qv::paintapp::PaintMenuKeys
