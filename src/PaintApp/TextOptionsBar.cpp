#include "PaintApp/TextOptionsBar.h"

#include <cmath>

#include <QButtonGroup>
#include <QCollator>
#include <QComboBox>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QToolButton>

#include "ImageFormats/ImageProperties.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleUI/SystemPalette.h"

namespace qv::paintapp {

using paint::TextOptions;

namespace {

QToolButton* styleButton(QWidget* parent, const char* name)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setCheckable(true);
    b->setAutoRaise(false);
    b->setFixedWidth(24);
    return b;
}

}  // namespace

TextOptionsBar::TextOptionsBar(QWidget* parent)
    : QWidget(parent), m_family(new QComboBox(this)), m_size(new QComboBox(this)),
      m_bold(styleButton(this, "paint.text.bold")), m_italic(styleButton(this, "paint.text.italic")),
      m_underline(styleButton(this, "paint.text.underline")), m_opaque(styleButton(this, "paint.text.opaque")),
      m_transparent(styleButton(this, "paint.text.transparent")), m_background(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("paint.textOptionsBar"));
    m_family->setObjectName(QStringLiteral("paint.text.font"));
    m_family->addItems(QFontDatabase::families());
    m_family->setFixedWidth(160);
    m_size->setObjectName(QStringLiteral("paint.text.size"));
    m_size->setEditable(true);
    m_size->setCompleter(nullptr);
    m_size->setInsertPolicy(QComboBox::NoInsert);
    for (double s : TextOptions::fontSizes)
        m_size->addItem(format(s));
    m_size->setFixedWidth(60);
    m_opaque->setFixedWidth(QWIDGETSIZE_MAX);
    m_transparent->setFixedWidth(QWIDGETSIZE_MAX);
    m_opaque->setMinimumWidth(0);
    m_transparent->setMinimumWidth(0);
    m_background->setExclusive(true);
    m_background->addButton(m_opaque, 0);
    m_background->addButton(m_transparent, 1);

    auto* separator = new QFrame(this);
    separator->setObjectName(QStringLiteral("paint.text.separator"));
    separator->setFrameShape(QFrame::VLine);
    separator->setFixedHeight(16);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 0, 8, 1);
    layout->setSpacing(4);
    for (QWidget* w :
         {static_cast<QWidget*>(m_family), static_cast<QWidget*>(m_size), static_cast<QWidget*>(m_bold),
          static_cast<QWidget*>(m_italic), static_cast<QWidget*>(m_underline), static_cast<QWidget*>(separator),
          static_cast<QWidget*>(m_opaque), static_cast<QWidget*>(m_transparent)})
        layout->addWidget(w, 0, Qt::AlignVCenter);
    layout->addStretch(1);

    connect(m_family, &QComboBox::activated, this, &TextOptionsBar::controlChanged);
    connect(m_size, &QComboBox::activated, this, &TextOptionsBar::sizePicked);
    connect(m_size->lineEdit(), &QLineEdit::editingFinished, this, &TextOptionsBar::controlChanged);
    for (QToolButton* b : {m_bold, m_italic, m_underline})
        connect(b, &QToolButton::clicked, this, &TextOptionsBar::controlChanged);
    connect(m_background, &QButtonGroup::idClicked, this, &TextOptionsBar::controlChanged);

    applyLanguage();
    apply(TextOptions());
}

TextOptionsBar::~TextOptionsBar()
{
    // ~QWidget takes the focus from the size field after this part is gone: its editingFinished must not read the
    // other controls, some of them deleted by then, nor report options from a bar that is going.
    m_size->lineEdit()->disconnect(this);
}

QString TextOptionsBar::format(double size)
{
    if (size == std::floor(size) && std::abs(size) < 1e15)
        return QString::number(qint64(size));
    return QString::number(size, 'g', 15);
}

void TextOptionsBar::apply(const TextOptions& options)
{
    if (m_applied == options)
        return;
    m_applied = options;
    m_showing = true;
    if (m_family->currentText() != options.fontName)
        selectFamily(options.fontName);
    const QString size = format(options.fontSize);
    if (m_size->currentText() != size)
        m_size->setEditText(size);
    m_bold->setChecked(options.isBold);
    m_italic->setChecked(options.isItalic);
    m_underline->setChecked(options.isUnderlined);
    (options.isTransparent ? m_transparent : m_opaque)->setChecked(true);
    m_showing = false;
}

void TextOptionsBar::selectFamily(const QString& name)
{
    const int existing = m_family->findText(name, Qt::MatchExactly);
    if (existing >= 0) {
        m_family->setCurrentIndex(existing);
        return;
    }
    QCollator collator(m_locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    int at = m_family->count();
    for (int i = 0; i < m_family->count(); ++i)
        if (collator.compare(m_family->itemText(i), name) > 0) {
            at = i;
            break;
        }
    m_family->insertItem(at, name);
    m_family->setCurrentIndex(at);
}

TextOptions TextOptionsBar::current() const
{
    TextOptions o;
    const TextOptions fallback = m_applied.value_or(TextOptions());
    o.fontName = m_family->currentIndex() >= 0 ? m_family->currentText() : fallback.fontName;
    const std::optional<double> size = image::ImageProperties::parseLength(m_size->currentText(), m_locale);
    o.fontSize = size && *size >= 1 ? std::min(*size, maximumSize) : fallback.fontSize;
    o.isBold = m_bold->isChecked();
    o.isItalic = m_italic->isChecked();
    o.isUnderlined = m_underline->isChecked();
    o.isTransparent = m_transparent->isChecked();
    return o;
}

void TextOptionsBar::controlChanged()
{
    if (m_showing)
        return;
    const TextOptions c = current();
    const QString size = format(c.fontSize);
    if (m_size->currentText() != size)
        m_size->setEditText(size);
    if (m_applied == c)
        return;
    m_applied = c;
    Q_EMIT optionsChanged(c);
}

void TextOptionsBar::sizePicked(int index)
{
    if (index >= 0 && index < int(TextOptions::fontSizes.size()))
        m_size->setEditText(format(TextOptions::fontSizes[size_t(index)]));
    controlChanged();
}

void TextOptionsBar::applyLanguage()
{
    const auto text = [](const char* key) { return L::string(QString::fromLatin1(key)); };
    m_family->setToolTip(text("paint.text.font"));
    m_family->setAccessibleName(text("paint.text.font"));
    m_size->setToolTip(text("paint.text.size"));
    m_size->setAccessibleName(text("paint.text.size"));
    const struct {
        QToolButton* button;
        const char* key;
        const char* shortKey;
    } styles[] = {
        {m_bold, "paint.text.bold", "paint.text.bold.short"},
        {m_italic, "paint.text.italic", "paint.text.italic.short"},
        {m_underline, "paint.text.underline", "paint.text.underline.short"},
    };
    for (const auto& s : styles) {
        s.button->setText(text(s.shortKey));
        s.button->setToolTip(text(s.key));
        s.button->setAccessibleName(text(s.key));
        // Each button shows its own effect; the font survives a new title.
        QFont f = s.button->font();
        f.setBold(s.button == m_bold);
        f.setItalic(s.button == m_italic);
        f.setUnderline(s.button == m_underline);
        s.button->setFont(f);
    }
    m_opaque->setText(text("paint.text.opaque"));
    m_opaque->setAccessibleName(text("paint.text.opaque"));
    m_transparent->setText(text("paint.text.transparent"));
    m_transparent->setAccessibleName(text("paint.text.transparent"));
    m_opaque->setToolTip(text("paint.text.background"));
    m_transparent->setToolTip(text("paint.text.background"));
}

void TextOptionsBar::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), ui::SystemPalette::color(ui::SystemColor::controlBackground));
    painter.fillRect(QRect(0, height() - 1, width(), 1), ui::SystemPalette::color(ui::SystemColor::separator));
}

}  // namespace qv::paintapp

#include "moc_TextOptionsBar.cpp"
