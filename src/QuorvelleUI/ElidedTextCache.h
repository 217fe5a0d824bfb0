#pragma once

#include <QFont>
#include <QHash>
#include <QString>

namespace qv::ui {

/// Texts shortened at their right end to a width, kept between paints: shortening lays the whole text out, which
/// costs more than drawing the result. The same text, font and width give what QFontMetricsF::elidedText gives.
class ElidedTextCache {
public:
    QString elided(const QString& text, const QFont& font, qreal width);

    struct Key {
        QString text;
        QFont font;
        qreal width = 0;
        friend bool operator==(const Key&, const Key&) = default;
    };

private:
    QHash<Key, QString> m_texts;
};

size_t qHash(const ElidedTextCache::Key& key, size_t seed = 0);

}  // namespace qv::ui
