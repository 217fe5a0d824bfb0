#pragma once

#include <functional>

#include "PaintApp/PaintWindowQuestions.h"

namespace qv::paintapp::test {

/// The window's questions answered by the test: `onClose` answers the close question; without it the answer is no.
class ScriptedPaintQuestions final : public PaintWindowQuestions {
public:
    std::function<QCoro::Task<bool>(bool quitting)> onClose;

    QCoro::Task<bool> askToClose(bool quitting) override
    {
        if (!onClose)
            co_return false;
        co_return co_await onClose(quitting);
    }
};

}  // namespace qv::paintapp::test
