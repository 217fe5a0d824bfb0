#pragma once

#include <optional>

#include <QLocale>
#include <QWidget>

#include "PaintCore/TextOptions.h"

class QButtonGroup;
class QComboBox;
class QToolButton;

namespace qv::paintapp {

/// The strip of text controls shown while text is edited in place: family, size, bold, italic, underline and
/// an opaque or transparent background. It shows a `TextOptions` value and reports a new one only when the user
/// changes a control; showing a value never echoes back, and the same value is never reported twice in a row.
class TextOptionsBar final : public QWidget {
    Q_OBJECT
public:
    /// Sizes typed above it are capped.
    static constexpr double maximumSize = 999;

    explicit TextOptionsBar(QWidget* parent = nullptr);
    ~TextOptionsBar() override;

    void apply(const paint::TextOptions& options);
    /// What the controls show now; an unreadable size reads as the size last shown or reported.
    paint::TextOptions current() const;
    /// Sizes are read in this locale (the application's by default).
    void setLocale(const QLocale& locale) { m_locale = locale; }
    void applyLanguage();

    /// "16" for a whole size, the plain decimal with a point otherwise ("10.5").
    static QString format(double size);

Q_SIGNALS:
    void optionsChanged(const qv::paint::TextOptions& options);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void controlChanged();
    void sizePicked(int index);
    void selectFamily(const QString& name);

    QComboBox* m_family;
    QComboBox* m_size;
    QToolButton* m_bold;
    QToolButton* m_italic;
    QToolButton* m_underline;
    QToolButton* m_opaque;
    QToolButton* m_transparent;
    QButtonGroup* m_background;
    std::optional<paint::TextOptions> m_applied;
    QLocale m_locale;
    /// Set while apply() changes controls, so their signals are not taken for the user's.
    bool m_showing = false;
};

}  // namespace qv::paintapp
