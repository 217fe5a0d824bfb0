#pragma once

#include <functional>

#include <QString>

class QWidget;

namespace qv::ui {

/// Names `widget` for a screen reader in the suite's language, now and again after every change of language, for
/// a widget that outlives such a change (a panel kept for the module's life). A later call replaces the earlier one;
/// a name set since by other means is left alone. Main thread only.
void nameInSuiteLanguage(QWidget& widget, std::function<QString()> name);
/// The same with the text of `key`.
void nameInSuiteLanguage(QWidget& widget, const QString& key);

}  // namespace qv::ui
