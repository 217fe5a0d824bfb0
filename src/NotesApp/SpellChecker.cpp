#include "NotesApp/SpellChecker.h"

#include <enchant.h>

#include <QLocale>

namespace qv::notesapp {

struct SpellChecker::Handle {
    EnchantBroker* broker = nullptr;
    EnchantDict* dictionary = nullptr;
    ~Handle()
    {
        if (broker && dictionary)
            enchant_broker_free_dict(broker, dictionary);
        if (broker)
            enchant_broker_free(broker);
    }
};

SpellChecker::SpellChecker(const std::optional<QString>& language) : m_handle(std::make_unique<Handle>())
{
    m_handle->broker = enchant_broker_init();
    if (!m_handle->broker)
        return;
    QStringList candidates;
    if (language) {
        candidates << *language;
    } else {
        for (const QString& tag : QLocale::system().uiLanguages())
            candidates << QString(tag).replace(u'-', u'_');
        candidates << QStringLiteral("en_US");
    }
    for (const QString& tag : std::as_const(candidates)) {
        const QByteArray name = tag.toUtf8();
        if (enchant_broker_dict_exists(m_handle->broker, name.constData())) {
            m_handle->dictionary = enchant_broker_request_dict(m_handle->broker, name.constData());
            if (m_handle->dictionary) {
                m_language = tag;
                return;
            }
        }
    }
}

SpellChecker::~SpellChecker() = default;

bool SpellChecker::isAvailable() const
{
    return m_handle->dictionary != nullptr;
}

bool SpellChecker::isCorrect(QStringView word) const
{
    if (!m_handle->dictionary || word.isEmpty())
        return true;
    const QByteArray bytes = word.toUtf8();
    return enchant_dict_check(m_handle->dictionary, bytes.constData(), bytes.size()) == 0;
}

QList<notes::TextRange> SpellChecker::misspellings(QStringView text) const
{
    QList<notes::TextRange> ranges;
    if (!m_handle->dictionary)
        return ranges;
    const auto isWordUnit = [](QChar c) { return c.isLetterOrNumber() || c.isMark(); };
    qsizetype i = 0;
    while (i < text.size()) {
        if (!isWordUnit(text[i]) || text[i].isLowSurrogate()) {
            ++i;
            continue;
        }
        qsizetype end = i;
        bool hasDigit = false;
        while (end < text.size()) {
            const QChar c = text[end];
            if (isWordUnit(c) || c.isSurrogate()) {
                hasDigit = hasDigit || c.isDigit();
                ++end;
            } else if ((c == u'\'' || c == QChar(0x2019)) && end + 1 < text.size() && text[end + 1].isLetter()) {
                ++end;
            } else {
                break;
            }
        }
        if (!hasDigit && !isCorrect(text.mid(i, end - i)))
            ranges.append({i, end - i});
        i = end;
    }
    return ranges;
}

SpellChecker& SpellChecker::shared()
{
    static SpellChecker checker;
    return checker;
}

}  // namespace qv::notesapp
