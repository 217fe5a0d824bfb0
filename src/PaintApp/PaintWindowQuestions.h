#pragma once

#include <QCoro/QCoroTask>

namespace qv::paintapp {

/// The questions the paint window puts to the user before it lets work go. The window asks them through this one
/// interface, so the program, and a test, decide how they are put.
class PaintWindowQuestions {
public:
    virtual ~PaintWindowQuestions() = default;

    /// Whether closing the window (quitting the program, when `quitting`) may go on.
    virtual QCoro::Task<bool> askToClose(bool quitting) = 0;
};

}  // namespace qv::paintapp
