#include "NotesCore/GoToLine.h"

#include <algorithm>
#include <limits>

#include <QChar>

namespace qv::notes::GoToLine {

namespace {

bool isBlank(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

}  // namespace

std::optional<qsizetype> parse(QStringView field, qsizetype lineCount)
{
    qsizetype from = 0;
    qsizetype to = field.size();
    while (from < to && isBlank(field[from]))
        ++from;
    while (to > from && isBlank(field[to - 1]))
        --to;
    if (from == to)
        return std::nullopt;
    qint64 value = 0;
    for (qsizetype i = from; i < to; ++i) {
        const char16_t u = field[i].unicode();
        if (u < u'0' || u > u'9')
            return std::nullopt;
        if (value > (std::numeric_limits<qint64>::max() - (u - u'0')) / 10)
            return std::nullopt;
        value = value * 10 + (u - u'0');
    }
    return std::clamp<qint64>(value, 1, std::max<qsizetype>(lineCount, 1));
}

}  // namespace qv::notes::GoToLine
