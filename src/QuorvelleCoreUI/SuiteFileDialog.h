#pragma once

#include <functional>

class QFileDialog;

namespace qv::ui {

/// Qt's own file dialog with the sizes, dates and kinds of its list written in the suite's language (`L::locale()`):
/// Qt's file model writes sizes and dates in the system's locale, whatever `QLocale::setDefault` says, and keeps each
/// file's kind in the language it was first read in. Called once the dialog is told whether it may be the desktop's
/// own, before it shows; the desktop's own dialog is left as it is.
///
/// A language change while the dialog is open turns its list, Qt's own texts and, through `texts`, the caller's
/// texts of the dialog (title, accessible name, labels, filters) to the new language: `texts` runs now and again at
/// every language change the dialog sees.
void followSuiteLocale(QFileDialog& dialog, std::function<void(QFileDialog&)> texts = {});

}  // namespace qv::ui
