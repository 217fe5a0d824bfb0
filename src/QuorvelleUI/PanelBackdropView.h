#pragma once

#include <QWidget>

namespace qv::ui {

/// A thumbnail panel's content: a rounded card in the window colour with a separator outline over its whole
/// bounds. Translucent only when asked, since without a compositing manager a translucent window shows whatever
/// lay beneath when it was mapped.
class PanelBackdropView final : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal fillAlpha = 0.92;

    /// `name` is the object name; a screen reader hears the text of `spokenKey` in the suite's language, following
    /// its changes (the panel's title: the card is all a panel shows).
    PanelBackdropView(const QString& name, const QString& spokenKey, qreal cornerRadius, bool translucent,
                      QWidget* parent = nullptr);

    qreal cornerRadius() const { return m_cornerRadius; }
    bool isTranslucent() const { return m_translucent; }
    void setTranslucent(bool translucent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_cornerRadius;
    bool m_translucent;
};

}  // namespace qv::ui
