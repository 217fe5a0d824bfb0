#include "QuorvelleUI/ElidedTextCache.h"

#include <QFontMetricsF>
#include <QHashFunctions>

namespace qv::ui {

namespace {

/// Well above the texts one view shows at a time; past it, the texts of earlier contents go.
constexpr qsizetype kMaxElidedTexts = 512;

}  // namespace

size_t qHash(const ElidedTextCache::Key& key, size_t seed)
{
    return qHashMulti(seed, key.text, key.font, key.width);
}

QString ElidedTextCache::elided(const QString& text, const QFont& font, qreal width)
{
    Key key{text, font, width};
    if (const auto kept = m_texts.constFind(key); kept != m_texts.cend())
        return *kept;
    QString shortened = QFontMetricsF(font).elidedText(text, Qt::ElideRight, width);
    if (m_texts.size() >= kMaxElidedTexts)
        m_texts.clear();
    m_texts.insert(std::move(key), shortened);
    return shortened;
}

}  // namespace qv::ui
