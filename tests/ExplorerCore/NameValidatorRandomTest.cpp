#include <random>

#include <QSet>

#include <gtest/gtest.h>

#include "ExplorerCore/NameValidator.h"
#include "QuorvelleCore/Foundation/CharacterBoundaries.h"

using namespace qv::explorer;

namespace {

// Pieces that make grapheme clusters of one to many UTF-8 bytes, dots and blanks included.
const QStringList kPieces{
    QStringLiteral("a"),
    QStringLiteral("Z"),
    QStringLiteral("."),
    QStringLiteral(" "),
    QStringLiteral("("),
    QStringLiteral("2"),
    QStringLiteral("\u00e9"),
    QStringLiteral("e\u0301"),
    QStringLiteral("\u4e2d"),
    QStringLiteral("\U0001F600"),
    QStringLiteral("\U0001F469\u200D\U0001F4BB"),
    QStringLiteral("\U0001F1E7\U0001F1F7"),
    QStringLiteral("\u0915\u094D\u0937"),
    QStringLiteral("txt"),
};

QString randomName(std::mt19937& rng)
{
    std::uniform_int_distribution<int> length(1, 120);
    std::uniform_int_distribution<qsizetype> piece(0, kPieces.size() - 1);
    QString name;
    const int n = length(rng);
    for (int i = 0; i < n; ++i) {
        const QString& p = kPieces[piece(rng)];
        if (NameValidator::utf8Length(name + p) > NameValidator::maxNameBytes)
            break;
        name += p;
    }
    return name;
}

// True when every cluster boundary of `part`, placed at `offset` in `whole`, is one of `whole`'s.
bool keepsClusters(const QString& whole, const QString& part)
{
    const qv::CharacterBoundaries outer(whole);
    const qv::CharacterBoundaries inner(part);
    for (qsizetype at = 0; at < part.size(); at = inner.following(at))
        if (!outer.isBoundary(at))
            return false;
    return outer.isBoundary(part.size());
}

TEST(NameValidatorRandomTest, FreeNamesAreFreeFitAndKeepCharactersWhole)
{
    std::mt19937 rng(20261214);
    for (int round = 0; round < 400; ++round) {
        const QString name = randomName(rng);
        QSet<QString> existing{name};
        std::uniform_int_distribution<int> taken(0, 40);
        const int extra = taken(rng);
        for (int n = 2; n < 2 + extra; ++n)
            existing.insert(NameValidator::candidate(name, QString::number(n)));
        const QString unique = NameValidator::uniqueName(name, existing);
        EXPECT_FALSE(existing.contains(unique)) << unique.toStdString();
        EXPECT_LE(NameValidator::utf8Length(unique), NameValidator::maxNameBytes) << name.toStdString();

        for (const QString& suffix :
             {QString::number(round + 2), QStringLiteral("123e4567-E89B-12D3-A456-426614174000")}) {
            const QString c = NameValidator::candidate(name, suffix);
            EXPECT_LE(NameValidator::utf8Length(c), NameValidator::maxNameBytes) << name.toStdString();
            EXPECT_TRUE(c.contains(QStringLiteral("(") + suffix + u')')) << c.toStdString();
            // Either a prefix of the stem that ends between two characters and the whole tail, or, when the tail
            // leaves no room, a prefix of the tail alone that ends the same way.
            const auto split = NameValidator::splitExtension(name);
            QString tail = QStringLiteral(" (") + suffix + u')';
            if (!split.ext.isEmpty())
                tail += u'.' + split.ext;
            const QString stem = c.left(c.size() - tail.size());
            if (c.endsWith(tail) && split.stem.startsWith(stem)) {
                EXPECT_TRUE(keepsClusters(split.stem, stem)) << c.toStdString();
            } else {
                EXPECT_TRUE(tail.mid(1).startsWith(c)) << c.toStdString();
                EXPECT_TRUE(keepsClusters(tail.mid(1), c)) << c.toStdString();
            }
            EXPECT_TRUE(c.isValidUtf16()) << c.toStdString();
        }
    }
}

}  // namespace
