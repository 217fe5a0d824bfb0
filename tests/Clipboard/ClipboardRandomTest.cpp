#include <random>

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include "Clipboard/ClipboardItem.h"
#include "Clipboard/ClipboardSettings.h"
#include "Common/LogCapture.h"

using namespace qv::clipboard;

namespace {

QString randomText(std::mt19937& random, int maxLength)
{
    static const char16_t units[] = {u'a',   u' ',   u'\t', u'\n', 0x0301, 0x00A0, 0x2028, 0x0085, 0xD83D,
                                     0xDE00, 0xDC00, u'.',  u'/',  u':',   u'%',   0x200D, 0xFE0F, 0};
    QString s;
    const int length = int(random() % (maxLength + 1));
    for (int i = 0; i < length; ++i)
        s += QChar(units[random() % std::size(units)]);
    return s;
}

QJsonValue randomJson(std::mt19937& random, int depth)
{
    static const char* keys[] = {"budget",
                                 "retention",
                                 "pasteMode",
                                 "singleClickAction",
                                 "excludedBundleIDs",
                                 "clearsOnScreenLock",
                                 "hotkey",
                                 "ignoresRemoteItems",
                                 "panelOrigin",
                                 "panelOpening",
                                 "dragImageFormat",
                                 "percentOfPhysical",
                                 "absoluteCapBytes",
                                 "absoluteFloorBytes",
                                 "key",
                                 "modifiers"};
    switch (depth > 3 ? random() % 4 : random() % 6) {
    case 0:
        return QJsonValue::Null;
    case 1:
        return bool(random() % 2);
    case 2: {
        const double values[] = {0, -1, 1e308, -1e308, 0.5, 9.2233720368547758e18, 255, 65536, 3};
        return values[random() % std::size(values)];
    }
    case 3:
        return randomText(random, 8);
    case 4: {
        QJsonArray a;
        for (int i = int(random() % 4); i > 0; --i)
            a.append(randomJson(random, depth + 1));
        return a;
    }
    default: {
        QJsonObject o;
        for (int i = int(random() % 6); i > 0; --i)
            o.insert(QString::fromLatin1(keys[random() % std::size(keys)]), randomJson(random, depth + 1));
        return o;
    }
    }
}

}  // namespace

TEST(ClipboardRandomTest, SettingsDecodeAnythingWithoutHarm)
{
    std::mt19937 random(4242);
    for (int round = 0; round < 3000; ++round) {
        qv::test::LogCapture capture;  // decoding logs what it drops
        const auto decoded = ClipboardSettings::fromJson(randomJson(random, 0));
        if (decoded) {
            const ClipboardSettings v = decoded->validated();
            EXPECT_EQ(v.validated(), v);
            EXPECT_EQ(ClipboardSettings::fromJson(v.toJson()).value_or(ClipboardSettings{}), v);
            (void)v.budget.effectiveBytes(random());
        }
    }
}

TEST(ClipboardRandomTest, ItemsFromAnyPayload)
{
    std::mt19937 random(77);
    for (int round = 0; round < 2000; ++round) {
        ClipboardPayload payload;
        const double sizes[] = {0, -0.5, 1e300, -1e300, 0x1p63, -0x1p63, std::nan(""), 1920.5};
        switch (random() % 5) {
        case 0:
            payload = payload::Text{randomText(random, 600)};
            break;
        case 1:
            payload = payload::RichText{randomText(random, 20).toUtf8(), randomText(random, 300)};
            break;
        case 2:
            payload = payload::Image{QByteArray(int(random() % 64), 'x'),
                                     {sizes[random() % std::size(sizes)], sizes[random() % std::size(sizes)]}};
            break;
        case 3: {
            payload::Files f;
            for (int i = int(random() % 4); i > 0; --i)
                f.urls.append(QUrl(QStringLiteral("file:///") + randomText(random, 10)));
            payload = f;
            break;
        }
        default:
            payload = payload::Oversized{randomText(random, 300)};
        }
        const ClipboardItem item(QUuid::createUuid(), payload, std::nullopt, randomText(random, 5), QDateTime(), false);
        EXPECT_EQ(item.contentKey().size(), 64);
        EXPECT_GE(item.byteSize(), 0);
        (void)item.kind();
        (void)item.fullDescription();
        (void)item.oversized(randomText(random, 10));
        (void)ClipboardItem::merged({item, item}, QDateTime());
    }
}
