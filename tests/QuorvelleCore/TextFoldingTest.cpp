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

}  // namespace
