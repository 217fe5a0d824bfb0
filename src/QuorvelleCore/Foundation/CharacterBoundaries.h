#pragma once

#include <memory>

#include <QStringView>

namespace qv {

/// The boundaries of user-perceived characters (extended grapheme clusters, ICU) of one text, which must
/// outlive this object. CR LF is one character. Offsets are UTF-16 units, clamped to the text.
class CharacterBoundaries final {
public:
    explicit CharacterBoundaries(QStringView text);
    ~CharacterBoundaries();
    CharacterBoundaries(const CharacterBoundaries&) = delete;
    CharacterBoundaries& operator=(const CharacterBoundaries&) = delete;

    qsizetype size() const { return m_size; }
    bool isBoundary(qsizetype offset) const;
    /// The start of the character that holds `offset`: the offset itself on a boundary, else the boundary
    /// before it. 0 for offsets at or below 0, the length beyond the end.
    qsizetype floor(qsizetype offset) const;
    /// The first boundary after `offset`; the length when there is none.
    qsizetype following(qsizetype offset) const;
    /// The last boundary before `offset`; 0 when there is none.
    qsizetype preceding(qsizetype offset) const;
    /// The number of characters from `from` to `to`, both boundaries.
    qsizetype count(qsizetype from, qsizetype to) const;
    /// The offset `characters` characters after `from`, or the length.
    qsizetype advance(qsizetype from, qsizetype characters) const;

private:
    struct Iterator;
    std::unique_ptr<Iterator> m_iterator;
    qsizetype m_size = 0;
};

}  // namespace qv
