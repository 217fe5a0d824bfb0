#pragma once

#include <QLabel>

namespace qv::satellites {

/// A text on one line, cut in the middle with "…" when the line is narrower than the text; the whole text stays its
/// accessible name and tool tip.
class MiddleElidedLabel final : public QLabel {
    Q_OBJECT
public:
    MiddleElidedLabel(const QString& identifier, const QString& text, QWidget* parent = nullptr);

    QString fullText() const { return m_full; }
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();

    QString m_full;
};

}  // namespace qv::satellites
