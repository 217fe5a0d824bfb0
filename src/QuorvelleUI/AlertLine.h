#pragma once

#include <QLabel>

namespace qv::ui {

/// An error line that assistive tools announce, as they announce the suite's alert boxes: its accessible role is an
/// alert and its name its text, and each time it shows a text (it appears, or its text changes while it shows) it
/// sends the alert event those boxes send. An empty text hides it. Built by `PaneControls::alertLine`, which gives it
/// the look of an error line. Main thread only.
class AlertLine final : public QLabel {
    Q_OBJECT

public:
    explicit AlertLine(QWidget* parent = nullptr);

    /// Shows `text` (several lines apart by line feeds) and names the line by it; empty: hidden, with no text.
    void say(const QString& text);

Q_SIGNALS:
    /// Each time the alert event goes out, with the text it tells.
    void announced(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void announce();
};

}  // namespace qv::ui
