#pragma once

class QFileDialog;

namespace qv::ui {

/// Qt's own file dialog with the sizes and dates of its list written in the suite's language (`L::locale()`):
/// Qt's file model writes them in the system's locale, whatever `QLocale::setDefault` says. Called once the dialog
/// is told whether it may be the desktop's own, before it shows; the desktop's own dialog is left as it is.
void followSuiteLocale(QFileDialog& dialog);

}  // namespace qv::ui
