#pragma once

#include <functional>

#include <QString>

class QComboBox;
class QDialog;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace qv::notesapp {

/// The sheet in which the editor font is chosen: an installed fixed-pitch font and a size of 8 to 72
/// points, with a sample drawn as the choice changes. It stores nothing; the completion does.
namespace FontChooser {

inline constexpr double minimumSize = 8.0;
inline constexpr double maximumSize = 72.0;

/// The controls of one open sheet.
struct Controls {
    QDialog* dialog = nullptr;
    QComboBox* namePopUp = nullptr;
    QLineEdit* sizeField = nullptr;
    QDoubleSpinBox* stepper = nullptr;
    QLabel* sample = nullptr;
};

/// The size the field stands for: its number in the C form when it reads as one, else the stepper's value,
/// clamped into 8...72.
double size(const QString& fieldText, double stepperValue);
/// Shows the sheet over `window` and returns at once; `completion` runs only when the user confirms. The name
/// box shows the family the text is drawn in (the system's fixed font for a name not installed); confirmed without choosing another, the completion gets `fontName` back.
Controls present(QWidget* window, const QString& fontName, double fontSize,
                 std::function<void(const QString& name, double size)> completion);

}  // namespace FontChooser

}  // namespace qv::notesapp
