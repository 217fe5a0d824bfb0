#include <gtest/gtest.h>

#include "WindowKit/WindowHandle.h"
#include "WindowKitThumbnails/FakeThumbnails.h"

namespace qv::windowkit {
namespace {

TEST(FakeThumbnailsTest, HandsOutWhatWasSetAndRecordsEveryCall)
{
    FakeThumbnails subject;
    QImage red(4, 3, QImage::Format_ARGB32_Premultiplied);
    red.fill(Qt::red);
    subject.set(red, 7);

    EXPECT_EQ(subject.thumbnail(WindowHandle(7, 1), QSizeF(40, 30)).result(), red);
    EXPECT_TRUE(subject.thumbnail(WindowHandle(std::nullopt, 1, 7), QSizeF(10, 10)).result().isNull());
    subject.refreshShareableWindows().waitForFinished();
    subject.set(QImage(), 7);
    EXPECT_TRUE(subject.thumbnail(WindowHandle(7, 1), QSizeF(1, 1)).result().isNull());

    EXPECT_EQ(subject.captureCount(), 3);
    EXPECT_EQ(subject.refreshCount(), 1);
    EXPECT_EQ(subject.requestedSizes(), (QList<QSizeF>{{40, 30}, {10, 10}, {1, 1}}));
    using E = FakeThumbnails::Event;
    EXPECT_EQ(subject.events(), (QList<E>{FakeThumbnails::Capture{7}, FakeThumbnails::Capture{std::nullopt},
                                          FakeThumbnails::Refresh{}, FakeThumbnails::Capture{7}}));
    EXPECT_TRUE(subject.isAuthorized());
    subject.setAuthorized(false);
    EXPECT_FALSE(subject.isAuthorized());
}

}  // namespace
}  // namespace qv::windowkit
