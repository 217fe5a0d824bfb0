#include "PaintApp/PaintDocument.h"
#include "PaintApp/PaintDocumentWindow.h"
#include "PaintApp/PaintWindowController.h"

namespace qv::paintapp {

using namespace qv::paint;

void PaintWindowController::editColors()
{
    if (m_isBusy || !m_window)
        return;
    setBusy(true);
    (void)editColorsFlow(QPointer(this));
}

QCoro::Task<> PaintWindowController::editColorsFlow(QPointer<PaintWindowController> self)
{
    const ColorWell well = self->m_activeWell;
    const ToolContext& context = self->m_document->context();
    const RGBA initial = well == ColorWell::primary ? context.primary : context.secondary;
    const auto addCustom = [self](RGBA color) -> QList<RGBA> {
        if (!self)
            return {};
        CustomPalette palette = self->m_customPalette;
        palette.add(color);
        self->setCustomPalette(palette);
        return self->m_customPalette.colors();
    };
    const std::shared_ptr<PaintWindowQuestions> questions = self->m_questions;
    const std::optional<RGBA> chosen =
        questions
            ? co_await questions->editColor(self->questionHost(), initial, self->m_customPalette.colors(), addCustom)
            : std::nullopt;
    if (!self)
        co_return;
    self->setBusy(false);
    if (!chosen)
        co_return;
    (void)addCustom(*chosen);
    self->setColor(*chosen, well);
}

}  // namespace qv::paintapp
