#include <gtest/gtest.h>

#include "QuorvelleCore/System/ConnectedPhones.h"

using namespace qv;

namespace {

ConnectedPhone phone(const char* id, QList<ConnectedPhone::Storage> storages = {})
{
    return ConnectedPhone{QString::fromLatin1(id), QStringLiteral("Phone %1").arg(QLatin1String(id)),
                          QUrl(QStringLiteral("file:///run/user/1/quorvelle/phones/%1").arg(QLatin1String(id))), false,
                          std::move(storages)};
}

}  // namespace

TEST(ConnectedPhonesTest, StoredForm)
{
    const QList<ConnectedPhone::Storage> storages{{QStringLiteral("Internal"), std::nullopt, std::nullopt},
                                                  {QStringLiteral("SD"), 64000000000ull, 1ull}};
    const ConnectedPhones list{{phone("A", storages)}};
    const QByteArray bytes = json::encodeBytes(list);
    EXPECT_TRUE(bytes.contains(R"({"name":"Internal"})")) << bytes.constData();
    EXPECT_TRUE(bytes.contains(R"("capacity":64000000000)")) << bytes.constData();
    EXPECT_EQ(json::decodeBytes<ConnectedPhones>(bytes), list);

    const auto minimal = json::decodeBytes<ConnectedPhones>(R"({"phones":[{"id":"X","name":"N","url":"file:///m"}]})");
    ASSERT_TRUE(minimal);
    EXPECT_FALSE(minimal->phones.first().isReadOnly);
    EXPECT_TRUE(minimal->phones.first().storages.isEmpty());

    for (const char* bad :
         {R"({"phones":[{"id":"X","name":"N","url":"http://[::1"}]})", R"({"phones":[{"id":"X","url":"file:///m"}]})",
          R"({"phones":[{"id":"X","name":"N","url":"file:///m","storages":[{"capacity":1}]}]})",
          R"({"phones":[{"id":"X","name":"N","url":"file:///m","isReadOnly":"yes"}]})", R"({})"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(json::decodeBytes<ConnectedPhones>(QByteArray(bad)));
    }
}

TEST(ConnectedPhonesTest, DiffersOnlyInSpace)
{
    const ConnectedPhones base{{phone("A"), phone("B")}};
    auto moreStorage = base;
    moreStorage.phones[0].storages.append({QStringLiteral("SD"), 10, 5});
    auto reordered = ConnectedPhones{{phone("B"), phone("A")}};
    auto renamed = base;
    renamed.phones[1].name = QStringLiteral("Other");
    auto readOnly = base;
    readOnly.phones[0].isReadOnly = true;

    EXPECT_TRUE(base.differsOnlyInSpace(moreStorage));
    EXPECT_NE(base, moreStorage);
    EXPECT_FALSE(base.differsOnlyInSpace(reordered));
    EXPECT_FALSE(base.differsOnlyInSpace(renamed));
    EXPECT_FALSE(base.differsOnlyInSpace(readOnly));
    EXPECT_FALSE(base.differsOnlyInSpace(ConnectedPhones{{phone("A")}}));
    EXPECT_TRUE(ConnectedPhones{}.differsOnlyInSpace(ConnectedPhones{}));
}
