#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include "PaintCore/ImageFormat.h"

class QFileDialog;

namespace qv::paintapp {

/// The save panel's format choice, played by the panel's file-type filters: one filter per offered format, in
/// order. Choosing a filter selects its format, fits the typed name to it and leaves that filter alone selected.
class SaveFormatAccessory final : public QObject {
    Q_OBJECT
public:
    /// `selected` falls back to the first format when it is not offered.
    SaveFormatAccessory(QList<paint::ImageFormat> formats, paint::ImageFormat selected, QObject* parent = nullptr);

    const QList<paint::ImageFormat>& formats() const { return m_formats; }
    paint::ImageFormat selected() const { return m_selected; }
    /// "PNG (*.png)" ...: the filter of each format, in order.
    QStringList filters() const;
    static QString filter(paint::ImageFormat format);

    /// A format chosen by its position; a position outside the formats does nothing.
    void formatChanged(int index);
    /// Gives `panel` the filters with the selected one chosen, and follows the filter the user picks.
    void attach(QFileDialog* panel);
    /// The filters' and their label's words said again in the suite's language, the choice kept.
    void relabel(QFileDialog& panel) const;

Q_SIGNALS:
    void changed(qv::paint::ImageFormat format);

private:
    QList<paint::ImageFormat> m_formats;
    paint::ImageFormat m_selected;
};

}  // namespace qv::paintapp
