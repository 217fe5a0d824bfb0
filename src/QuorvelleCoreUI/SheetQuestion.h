#pragma once

#include <QCoro/QCoroTask>
#include <QList>

class QAbstractButton;
class QMessageBox;
class QWidget;

namespace qv::SheetQuestion {

/// Shows `box` window-modal over `window` (the window's own top-level) and returns the index in `buttons` of
/// the button chosen, or -1 when the question was dismissed otherwise: also when the box is deleted, or when its
/// window or a window under that is closed, hidden or deleted first, so the caller never waits forever. Without a
/// window the box is application-modal. The box is deleted once answered.
QCoro::Task<int> ask(QMessageBox* box, QList<QAbstractButton*> buttons, QWidget* window);

/// Whether a question can be shown over `window`: it exists and is on screen.
bool canShowOver(const QWidget* window);

}  // namespace qv::SheetQuestion
