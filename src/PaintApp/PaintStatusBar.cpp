#include "PaintApp/PaintStatusBar.h"

#include <algorithm>
#include <cmath>

#include <QAccessible>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>

#include "PaintApp/PaintGlyph.h"
#include "PaintApp/ZoomSliderAccessible.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCoreUI/RerurToolTip.h"
#include "QuorvelleUI/SystemPalette.h"

namespace qv::paintapp {

using paint::ZoomLevel;

namespace {

using L::text;

QFont statusFont(const QFont& base)
{
    QFont font = base;
    font.setPixelSize(11);
    font.setWeight(QFont::Normal);
    return font;
}

QLabel* statusLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(statusFont(label->font()));
    label->setMinimumWidth(96);
    label->setWordWrap(false);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ui::SystemPalette::color(ui::SystemColor::secondaryLabel));
    label->setPalette(palette);
    return label;
}

QToolButton* zoomButton(QWidget* parent, const char* name)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedWidth(22);
    return button;
}

QFrame* separator(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setObjectName(QStringLiteral("paint.status.separator"));
    line->setFrameShape(QFrame::VLine);
    line->setFixedSize(1, 14);
    return line;
}

}  // namespace

PaintStatusBar::PaintStatusBar(QWidget* parent)
    : QWidget(parent), m_position(statusLabel(this, "paint.status.position")),
      m_selectionSize(statusLabel(this, "paint.status.selection")),
      m_imageSizeText(statusLabel(this, "paint.status.size")), m_zoomField(new QLineEdit(this)),
      m_zoomFit(zoomButton(this, "paint.status.zoomFit")), m_zoomOut(zoomButton(this, "paint.status.zoomOut")),
      m_zoomIn(zoomButton(this, "paint.status.zoomIn")), m_slider(new QSlider(Qt::Horizontal, this))
{
    setObjectName(QStringLiteral("paint.statusBar"));
    ZoomSliderAccessible::installFactory();

    m_zoomField->setObjectName(QStringLiteral("paint.status.zoomField"));
    m_zoomField->setFont(statusFont(m_zoomField->font()));
    m_zoomField->setMinimumWidth(52);
    m_zoomField->setMaximumWidth(64);
    m_zoomField->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_zoomField->setFrame(false);
    m_zoomField->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette palette = m_zoomField->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, ui::SystemPalette::color(ui::SystemColor::label));
    m_zoomField->setPalette(palette);
    m_zoomField->installEventFilter(this);

    m_zoomFit->setIcon(PaintGlyph::image(paint::PaintCommand::zoomFit, 11).icon());
    m_zoomFit->setIconSize(QSize(11, 11));
    m_zoomFit->setToolButtonStyle(Qt::ToolButtonIconOnly);
    QFont buttonFont = m_zoomOut->font();
    buttonFont.setPixelSize(12);
    m_zoomOut->setFont(buttonFont);
    m_zoomIn->setFont(buttonFont);
    m_zoomOut->setText(QStringLiteral("\u2212"));
    m_zoomIn->setText(QStringLiteral("+"));

    m_slider->setObjectName(QStringLiteral("paint.status.zoomSlider"));
    m_slider->setRange(0, sliderSteps);
    m_slider->setTracking(true);
    m_slider->setFixedWidth(110);

    auto* space = new QWidget(this);
    space->setObjectName(QStringLiteral("paint.status.space"));
    QSizePolicy flexible(QSizePolicy::Expanding, QSizePolicy::Preferred);
    flexible.setHorizontalStretch(1);
    space->setSizePolicy(flexible);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 0, 8, 0);
    layout->setSpacing(8);
    for (QWidget* w :
         {static_cast<QWidget*>(m_position), static_cast<QWidget*>(separator(this)),
          static_cast<QWidget*>(m_selectionSize), static_cast<QWidget*>(separator(this)),
          static_cast<QWidget*>(m_imageSizeText), static_cast<QWidget*>(separator(this)), space,
          static_cast<QWidget*>(m_zoomField), static_cast<QWidget*>(m_zoomFit), static_cast<QWidget*>(separator(this)),
          static_cast<QWidget*>(m_zoomOut), static_cast<QWidget*>(m_slider), static_cast<QWidget*>(m_zoomIn)})
        layout->addWidget(w, w == space ? 1 : 0, Qt::AlignVCenter);

    connect(m_zoomField, &QLineEdit::returnPressed, this, &PaintStatusBar::zoomTyped);
    connect(m_zoomFit, &QToolButton::clicked, this, [this] { Q_EMIT zoomFitRequested(); });
    connect(m_zoomOut, &QToolButton::clicked, this, [this] { Q_EMIT zoomRequested(m_zoom.previous()); });
    connect(m_zoomIn, &QToolButton::clicked, this, [this] { Q_EMIT zoomRequested(m_zoom.next()); });
    connect(m_slider, &QSlider::valueChanged, this, &PaintStatusBar::sliderMoved);

    applyLanguage();
    setZoom(m_zoom);
}

void PaintStatusBar::applyLanguage()
{
    setAccessibleName(text("paint.status.bar"));
    const struct {
        QToolButton* button;
        const char* key;
    } buttons[] = {
        {m_zoomOut, "paint.status.zoomOut"}, {m_zoomIn, "paint.status.zoomIn"}, {m_zoomFit, "paint.status.zoomFit"}};
    for (const auto& b : buttons) {
        setRerurToolTip(b.button, text(b.key));
        b.button->setAccessibleName(text(b.key));
    }
    setRerurToolTip(m_zoomField, text("paint.status.zoomField"));
    m_zoomField->setAccessibleName(text("paint.status.zoomLabel"));
    m_slider->setAccessibleName(text("paint.status.zoomSlider"));
    m_position->setAccessibleName(text("paint.status.positionLabel"));
    m_selectionSize->setAccessibleName(text("paint.status.selectionLabel"));
    m_imageSizeText->setAccessibleName(text("paint.status.sizeLabel"));
    showCursor();
    if (m_selection)
        showSelection();
    setZoom(m_zoom);
}

void PaintStatusBar::setZoom(ZoomLevel zoom)
{
    m_zoom = zoom;
    // What the user is typing stays until it is confirmed or abandoned.
    if (!m_zoomField->hasFocus())
        showZoomText();
    // Screen readers read the slider's value as a number: the description gives it as the field writes it.
    m_slider->setAccessibleDescription(zoomText());
    {
        const QSignalBlocker blocker(m_slider);
        const int position = int(std::lround(zoom.sliderFraction() * sliderSteps));
        // The slider's own notice comes only when its position moves; its value is the zoom, which may move alone.
        const bool moves = position != m_slider->value();
        m_slider->setValue(position);
        if (!moves && QAccessible::isActive()) {
            QAccessibleValueChangeEvent changed(m_slider, zoom.permille / 10.0);
            QAccessible::updateAccessibility(&changed);
        }
    }
    m_zoomOut->setEnabled(zoom.previous() != zoom);
    m_zoomIn->setEnabled(zoom.next() != zoom);
}

void PaintStatusBar::setCursorPixel(std::optional<paint::PixelPoint> point)
{
    m_cursor = point;
    showCursor();
}

void PaintStatusBar::setSelection(const paint::PixelRect& rect)
{
    m_selection = rect;
    showSelection();
}

void PaintStatusBar::setImageSize(qint64 width, qint64 height)
{
    m_imageSizeText->setText(text("paint.status.size").arg(L::locale().toString(width), L::locale().toString(height)));
    // Named for what it is, the label gives its value to assistive technologies here.
    m_imageSizeText->setAccessibleDescription(m_imageSizeText->text());
}

QString PaintStatusBar::zoomText() const
{
    return text("paint.status.zoom").arg(m_zoom.formattedPercent(L::locale()));
}

void PaintStatusBar::showZoomText()
{
    m_zoomField->setText(zoomText());
}

void PaintStatusBar::showCursor()
{
    m_position->setText(
        m_cursor
            ? text("paint.status.position").arg(L::locale().toString(m_cursor->x), L::locale().toString(m_cursor->y))
            : QString());
}

void PaintStatusBar::showSelection()
{
    const paint::PixelRect r = m_selection.value_or(paint::PixelRect());
    m_selectionSize->setText(
        r.width > 0 && r.height > 0
            ? text("paint.status.selection").arg(L::locale().toString(r.width), L::locale().toString(r.height))
            : QString());
    // As the image size's: the label's name says what it is, its description what it says.
    m_selectionSize->setAccessibleDescription(m_selectionSize->text());
}

void PaintStatusBar::request(ZoomLevel zoom)
{
    if (zoom != m_zoom)
        Q_EMIT zoomRequested(zoom);
}

void PaintStatusBar::zoomTyped()
{
    if (const std::optional<ZoomLevel> typed = ZoomLevel::parsing(m_zoomField->text(), L::locale()))
        request(*typed);
    m_zoomField->clearFocus();
    // The owner has answered by now; unreadable text simply goes back to the zoom in force.
    showZoomText();
}

void PaintStatusBar::sliderMoved(int value)
{
    request(ZoomLevel::fromSliderFraction(double(std::clamp(value, 0, sliderSteps)) / sliderSteps));
}

bool PaintStatusBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_zoomField) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            m_zoomField->clearFocus();
            showZoomText();
            return true;
        }
        // Leaving the field drops what was typed but not confirmed.
        if (event->type() == QEvent::FocusOut)
            showZoomText();
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace qv::paintapp

#include "moc_PaintStatusBar.cpp"
