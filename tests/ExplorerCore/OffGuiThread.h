#pragma once

// The disk gateway as its tests call it.

#include <optional>
#include <type_traits>
#include <utility>

#include <QByteArray>
#include <QString>

#include "Common/WaitUntil.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"

namespace qv::explorer::test {

/// `f` run and waited for: the gateway never runs on the GUI thread. A thread of its own per call, rather than the
/// I/O pool, because a test that enters a mount namespace of its own moves only its thread and the threads it starts
/// afterwards. The thread is started out of line: started here it made four dozen functions for each caller.
template <class F>
auto offGuiThread(F&& f)
{
    std::optional<std::invoke_result_t<F&>> result;
    qv::test::runOnOwnThread([&] { result.emplace(f()); });
    return std::move(*result);
}

/// The bytes of `path` as the file system has them.
inline QByteArray native(const QString& path)
{
    return qv::FileNameCodec::encode(path);
}

}  // namespace qv::explorer::test
