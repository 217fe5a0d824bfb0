#include "ScriptedDraftStorage.h"

namespace qv::notes::test {

Expected<void, SuiteError> ScriptedDraftStorage::write(const DraftRecord& record)
{
    ++writes;
    if (failWrites)
        return Unexpected(failure());
    return memory.write(record);
}

Expected<void, SuiteError> ScriptedDraftStorage::remove(const QUuid& id)
{
    ++removes;
    if (failRemoves)
        return Unexpected(failure());
    return memory.remove(id);
}

Expected<QList<DraftRecord>, SuiteError> ScriptedDraftStorage::all()
{
    if (failReads)
        return Unexpected(failure());
    return memory.all();
}

}  // namespace qv::notes::test
