#pragma once

#include "NotesCore/NotesAction.h"
#include "QuorvelleCoreUI/ResponderChain.h"

namespace qv::notesapp {

using notes::NotesAction;

using NotesActionTable = ActionTable<NotesAction>;

}  // namespace qv::notesapp
