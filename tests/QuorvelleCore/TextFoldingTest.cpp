// The suite's search folding: case and accents stop mattering, letters of their own stay.
#include <gtest/gtest.h>

#include "QuorvelleCore/Foundation/TextFolding.h"

namespace {

TEST(TextFoldingTest, CaseAndAccentsStopMattering)
{
    struct Case {
        QString in, out;
    };
    const Case cases[] = {
        {QStringLiteral("ÉCOLE"), QStringLiteral("ecole")},
        {QStringLiteral("Ação"), QStringLiteral("acao")},
        {QStringLiteral("e\u0301"), QStringLiteral("e")},
        {QStringLiteral("ﬁle"), QStringLiteral("file")},
        {QStringLiteral("Straße"), QStringLiteral("strasse")},
        {QStringLiteral("ΣΊΣΥΦΟΣ"), QStringLiteral("σισυφοσ")},
        {QStringLiteral("Ø"), QStringLiteral("ø")},        // a letter of its own, not a mark
        {QStringLiteral("한국"), QStringLiteral("한국")},  // decomposed, then composed again
    };
    for (const Case& c : cases)
        EXPECT_EQ(qv::TextFolding::folded(c.in), c.out) << c.in.toStdString();
}

// Case folding alone keeps every mark and the code points' order: names that differ in an accent stay apart.
TEST(TextFoldingTest, CaseFoldingAloneKeepsMarks)
{
    struct Case {
        QString in, out;
    };
    const Case cases[] = {
        {QStringLiteral("ÉCOLE"), QStringLiteral("école")},
        {QStringLiteral("É"), QStringLiteral("é")},
        {QStringLiteral("Straße"), QStringLiteral("strasse")},
        {QStringLiteral("ẞ"), QStringLiteral("ss")},
        {QStringLiteral("İ"), QStringLiteral("i̇")},  // full folding, without the Turkish locale
        {QStringLiteral("ﬁ"), QStringLiteral("fi")},
        {QStringLiteral("Ａ"), QStringLiteral("ａ")},
        {QString(), QString()},
        {QString(QChar(0xDC80)), QString(QChar(0xDC80))},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qv::TextFolding::caseFolded(c.in), c.out) << c.in.toStdString();
}

}  // namespace
