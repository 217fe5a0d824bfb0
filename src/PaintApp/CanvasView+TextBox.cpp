#include <cmath>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>

#include "PaintApp/CanvasView.h"
#include "PaintApp/PaintDocument.h"
#include "PaintApp/TextBoxFrameView.h"
#include "PaintCore/Canvas.h"
#include "PaintText/QtTextRenderer.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::paintapp {

using namespace qv::paint;

namespace {

constexpr qint64 minimumTextBox = 4;

}  // namespace

void CanvasView::updateTextDrag(std::optional<PixelPoint> to)
{
    if (!to) {
        if (m_textDragRect) {
            refreshFrameEdges(scale().viewRect(*m_textDragRect, {}));
            m_textDragRect.reset();
        }
        return;
    }
    if (!m_textOrigin)
        return;
    const PixelRect r = PaintDocument::rect(*m_textOrigin, *to).intersected(m_document->canvas().bounds());
    if (m_textDragRect == r)
        return;
    if (m_textDragRect)
        refreshFrameEdges(scale().viewRect(*m_textDragRect, {}));
    refreshFrameEdges(scale().viewRect(r, {}));
    m_textDragRect = r;
}

bool CanvasView::isEditingText() const
{
    return m_textEditor != nullptr;
}

QPlainTextEdit* CanvasView::textEditor() const
{
    return m_textEditor;
}

void CanvasView::openTextEditor(const PixelRect& rect)
{
    const PixelRect clipped = rect.intersected(m_document->canvas().bounds());
    if (clipped.width <= minimumTextBox || clipped.height <= minimumTextBox)
        return;
    commitText(false);
    m_textRect = clipped;
    auto* editor = new QPlainTextEdit(this);
    editor->setObjectName(QStringLiteral("paint.canvas.textEditor"));
    editor->setAccessibleName(L::string(QStringLiteral("paint.text.editor")));
    editor->setFrameShape(QFrame::NoFrame);
    editor->setContentsMargins(0, 0, 0, 0);
    editor->document()->setDocumentMargin(0);
    editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    editor->setUndoRedoEnabled(true);
    editor->viewport()->installEventFilter(this);
    auto* frame = new TextBoxFrameView(this);
    m_textEditor = editor;
    m_textFrameView = frame;
    editor->show();
    frame->show();
    frame->raise();
    editor->setFocus(Qt::MouseFocusReason);
    layoutTextBox();
    applyTextOptions();
    Q_EMIT textEditingChanged(true);
}

void CanvasView::layoutTextBox()
{
    if (!m_textEditor || !m_textFrameView)
        return;
    const QRect box = scale().viewRect(m_textRect, {}).toAlignedRect();
    m_textEditor->setGeometry(box);
    m_textFrameView->setBox(m_textRect, scale());
    m_textFrameView->setGeometry(box.adjusted(-int(TextBoxFrame::borderBand), -int(TextBoxFrame::borderBand),
                                              int(TextBoxFrame::borderBand), int(TextBoxFrame::borderBand)));
    m_textFrameView->update();
}

QFont CanvasView::editorFont() const
{
    QFont font = painttext::QtTextRenderer::font(m_document->textOptions());
    // The renderer's points are canvas pixels; on screen a pixel is s points wide.
    const double dpi = m_textEditor ? m_textEditor->logicalDpiY() : logicalDpiY();
    font.setPointSizeF(m_document->textOptions().fontSize * scale().pointsPerPixel() * 72.0 / dpi);
    return font;
}

void CanvasView::applyTextOptions()
{
    if (!m_textEditor)
        return;
    const TextOptions& options = m_document->textOptions();
    const ToolContext& context = m_document->context();
    QPalette palette = m_textEditor->palette();
    const RGBA bg = context.secondary;
    const RGBA fg = context.primary;
    palette.setColor(QPalette::Base, options.isTransparent ? QColor(Qt::transparent) : QColor(bg.r, bg.g, bg.b, bg.a));
    palette.setColor(QPalette::Text, QColor(fg.r, fg.g, fg.b, fg.a));
    m_textEditor->setPalette(palette);
    m_textEditor->setBackgroundVisible(false);
    m_textEditor->viewport()->setAutoFillBackground(!options.isTransparent);
    m_textEditor->setAutoFillBackground(false);
    m_textEditor->setFont(editorFont());
    QTextCharFormat underline;
    underline.setFontUnderline(options.isUnderlined);
    m_textEditor->mergeCurrentCharFormat(underline);
    if (!m_textEditor->document()->isEmpty()) {
        // The underline is a property of the whole box, not of a range; it must not enter the text's undo.
        const bool undo = m_textEditor->document()->isUndoRedoEnabled();
        QTextCursor all(m_textEditor->document());
        all.select(QTextCursor::Document);
        m_textEditor->document()->setUndoRedoEnabled(false);
        all.mergeCharFormat(underline);
        m_textEditor->document()->setUndoRedoEnabled(undo);
    }
    m_textEditor->viewport()->update();
}

void CanvasView::commitText(bool cancelling)
{
    if (!m_textEditor)
        return;
    const QString text = m_textEditor->toPlainText();
    m_textEditor->viewport()->removeEventFilter(this);
    m_textEditor->hide();
    m_textEditor->deleteLater();
    if (m_textFrameView) {
        m_textFrameView->hide();
        m_textFrameView->deleteLater();
    }
    m_textEditor = nullptr;
    m_textFrameView = nullptr;
    m_textDrag.reset();
    setFocus(Qt::OtherFocusReason);
    Q_EMIT textEditingChanged(false);
    if (!cancelling && !text.isEmpty())
        m_document->rasterizeText(text, m_textRect);
}

void CanvasView::dragTextFrame(QPointF point)
{
    if (!m_textDrag)
        return;
    const PixelRect bounds = m_document->canvas().bounds();
    PixelRect next;
    if (m_textDrag->hit.kind == TextBoxFrame::Hit::Kind::border) {
        next = TextBoxFrame::moved(m_textDrag->rect, m_textDrag->start, point, scale(), bounds);
    } else {
        next = newRect(m_textDrag->hit.handle, m_textDrag->rect, m_textDrag->start, point, scale()).intersected(bounds);
        if (next.isEmpty())
            return;
    }
    if (next == m_textRect)
        return;
    m_textRect = next;
    layoutTextBox();
}

void CanvasView::endTextDrag()
{
    m_textDrag.reset();
    m_hoveredHandle.reset();
    updateCursor(pointerLocation());
    if (m_textEditor)
        m_textEditor->setFocus(Qt::OtherFocusReason);
}

bool CanvasView::textEditorTakes(PaintCommand command) const
{
    if (!m_textEditor)
        return false;
    switch (command) {
    case PaintCommand::undo:
    case PaintCommand::redo:
    case PaintCommand::cut:
    case PaintCommand::copy:
    case PaintCommand::selectAll:
        return true;
    case PaintCommand::paste: {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        return data && data->hasText();
    }
    default:
        return false;
    }
}

bool CanvasView::textEditorCanPerform(PaintCommand command) const
{
    if (!m_textEditor)
        return false;
    switch (command) {
    case PaintCommand::undo:
        return m_textEditor->document()->isUndoAvailable();
    case PaintCommand::redo:
        return m_textEditor->document()->isRedoAvailable();
    case PaintCommand::paste:
    case PaintCommand::selectAll:
        return true;
    case PaintCommand::cut:
    case PaintCommand::copy:
        return m_textEditor->textCursor().hasSelection();
    default:
        return false;
    }
}

bool CanvasView::forwardToTextEditor(PaintCommand command)
{
    if (!m_textEditor || !textEditorTakes(command))
        return false;
    switch (command) {
    case PaintCommand::undo:
        m_textEditor->undo();
        break;
    case PaintCommand::redo:
        m_textEditor->redo();
        break;
    case PaintCommand::cut:
        m_textEditor->cut();
        break;
    case PaintCommand::copy:
        m_textEditor->copy();
        break;
    case PaintCommand::paste:
        m_textEditor->paste();
        break;
    case PaintCommand::selectAll:
        m_textEditor->selectAll();
        break;
    default:
        break;
    }
    return true;
}

bool CanvasView::eventFilter(QObject* watched, QEvent* event)
{
    // Presses on the frame band's inner part lie over the editor; they and the drag they start belong to the
    // canvas, as the frame's hit test says.
    if (!m_textEditor || watched != m_textEditor->viewport())
        return QWidget::eventFilter(watched, event);
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseMove
        && type != QEvent::MouseButtonRelease)
        return QWidget::eventFilter(watched, event);
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPointF point = m_textEditor->viewport()->mapTo(this, mouse->position().toPoint());
    const bool press = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
    const bool ours = m_textDrag || (press && TextBoxFrame::hitTest(point, m_textRect, scale(), {}).has_value());
    if (!ours) {
        if (type == QEvent::MouseMove && !(mouse->buttons() & (Qt::LeftButton | Qt::RightButton)))
            updateCursor(point);
        return QWidget::eventFilter(watched, event);
    }
    QMouseEvent forwarded(type, point, mouse->globalPosition(), mouse->button(), mouse->buttons(), mouse->modifiers());
    QApplication::sendEvent(this, &forwarded);
    return true;
}

}  // namespace qv::paintapp
