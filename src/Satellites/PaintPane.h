#pragma once

#include <functional>

#include <QList>
#include <QPointer>

#include "PaintCore/PaintSettings.h"
#include "QuorvelleCoreUI/ModulePaneContext.h"
#include "Satellites/WholeContentPane.h"

class QFormLayout;
class QVBoxLayout;

namespace qv::satellites {

class PaintPaneModel;

/// The paint program's page in the agent's preferences window: the module's switches, then the new-document,
/// editor, shapes, antialiasing, view and default-application sections. Every control writes its one member
/// at once through the model, which hands back the validated record; the pane is built anew whenever the
/// model's settings change, so a clamped value shows clamped. Number fields read and write integers in the
/// current locale and commit on Return or when left. `formats` are the default formats offered. Texts are
/// read when the pane is built. Main thread only.
class PaintPane final : public WholeContentPane {
    Q_OBJECT

public:
    PaintPane(PaintPaneModel& model, ModulePaneContext context, QList<paint::ImageFormat> formats = writableFormats(),
              QWidget* parent = nullptr);
    ~PaintPane() override;

    /// The model's writable formats.
    static QList<paint::ImageFormat> writableFormats();
    /// Offers `formats` as the default ones from now on.
    void setFormats(QList<paint::ImageFormat> formats);

protected:
    QWidget* buildContent() override;

private:
    using Change = std::function<void(paint::PaintSettings&)>;

    void newDocumentSection(QVBoxLayout& layout, QWidget* content);
    void editorSection(QVBoxLayout& layout, QWidget* content);
    void shapesSection(QVBoxLayout& layout, QWidget* content);
    void antialiasingSection(QVBoxLayout& layout, QWidget* content);
    void viewSection(QVBoxLayout& layout, QWidget* content);
    void defaultAppSection(QVBoxLayout& layout, QWidget* content);
    void addToggle(QFormLayout& form, const QString& key, bool on, std::function<void(paint::PaintSettings&, bool)> set,
                   QWidget* section, const QString& noteKey = {});
    QWidget* gridSpacingRow(QWidget* section);

    /// The fixed grid step, 10 while the spacing is automatic.
    int fixedGridStep() const;
    void setFixedGridStep(qint64 step);
    /// One member changed through the model; the pane then shows what is stored, even when nothing was.
    void write(const Change& change);
    void redraw();

    QPointer<PaintPaneModel> m_model;
    ModulePaneContext m_context;
    QList<paint::ImageFormat> m_formats;
    /// The model's settings at the last build.
    paint::PaintSettings m_shown;
    int m_builds = 0;
    bool m_redrawing = false;
};

}  // namespace qv::satellites
