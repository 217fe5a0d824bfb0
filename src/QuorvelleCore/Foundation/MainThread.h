#pragma once

namespace qv {

/// True on the thread of the application object (or, before one exists, the thread that loaded QtCore).
bool isMainThread();

}  // namespace qv

/// Programmer error when state owned by the main thread is touched elsewhere.
#define QV_ASSERT_MAIN_THREAD() Q_ASSERT_X(::qv::isMainThread(), Q_FUNC_INFO, "must run on the main thread")
