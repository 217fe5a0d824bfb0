#pragma once

#include <functional>

#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QPushButton;
class QWidget;

namespace qv::ui {

class AlertLine;

/// The controls every preferences pane is made of, built in code the same way everywhere: each carries its
/// identifier as object name and its text as accessible name. Callbacks run on the main thread, only for the
/// user's own changes, never for the value a control is built with. A control that takes the mouse wheel takes it
/// only while it has the focus: otherwise the wheel scrolls the page around it.
namespace PaneControls {

/// The identifier as object name, the text as accessible name.
void identify(QWidget& widget, const QString& identifier, const QString& accessibleName);

/// One group of a form with its title above (none: no title), laid out by `formOf`.
QGroupBox* section(const QString& identifier, const QString& title, QWidget* parent);
/// The form layout of a `section`.
QFormLayout* formOf(QGroupBox& section);

/// A note under a control: caption size, secondary colour, wrapped onto as many lines as its text needs.
QLabel* note(const QString& identifier, const QString& text, QWidget* parent);
/// An error line: caption size, red, wrapped like a note.
QLabel* errorLine(const QString& identifier, const QString& text, QWidget* parent);
/// An error line that assistive tools announce as an alert (`AlertLine`), hidden until it is given a text.
AlertLine* alertLine(const QString& identifier, QWidget* parent);

/// A switch showing `on`; `changed` gets every new state, however it came (a click, the keyboard, an assistive
/// tool's action), except one set through `showState`.
QCheckBox* toggle(const QString& identifier, const QString& title, bool on, std::function<void(bool)> changed,
                  QWidget* parent);
/// Shows `on` in a switch of `toggle` without calling its `changed`: for a pane showing what is stored.
void showState(QCheckBox& toggle, bool on);
/// A picker over `options` showing the one at `current` (none for -1); `chosen` gets the index the user
/// picked. `accessibleName` names it where no form label does.
QComboBox* picker(const QString& identifier, const QString& accessibleName, const QStringList& options, int current,
                  std::function<void(int index)> chosen, QWidget* parent);
/// The wheel goes to `control` (a picker, a spin box, a slider) only while it has the focus, which the wheel itself
/// never gives it; otherwise it passes to the widgets around it, so that the page scrolls. `picker` does this itself.
void wheelOnlyWithFocus(QWidget& control);

/// A push button; `accessibleName` empty: its title.
QPushButton* button(const QString& identifier, const QString& title, std::function<void()> pressed, QWidget* parent,
                    const QString& accessibleName = {});

}  // namespace PaneControls

}  // namespace qv::ui
