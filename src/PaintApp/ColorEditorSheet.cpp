#include "PaintApp/ColorEditorSheet.h"

#include <QCoro/QCoroSignal>

#include "QuorvelleCoreUI/SheetQuestion.h"

namespace qv::paintapp {

QCoro::Task<std::optional<paint::RGBA>> ColorEditorSheet::run(QPointer<QWidget> window, paint::RGBA initial,
                                                              QList<paint::RGBA> custom,
                                                              ColorEditorWindow::AddCustom onAdd)
{
    if (!SheetQuestion::canShowOver(window))
        co_return std::nullopt;
    QPointer<ColorEditorWindow> editor = new ColorEditorWindow(initial, custom, std::move(onAdd), window->window());
    editor->setWindowModality(Qt::WindowModal);
    editor->open();
    const int result = co_await qCoro(editor.data(), &QDialog::finished);
    if (!editor)
        co_return std::nullopt;
    editor->deleteLater();
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return editor->model().color();
}

}  // namespace qv::paintapp
