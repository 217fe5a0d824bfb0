// A widget named for a screen reader in the suite's language: named again, the later name wins and nothing else of
// the widget goes; a change of language names it anew.
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>

#include <gtest/gtest.h>

#include "QuorvelleUI/SpokenName.h"

namespace qv::ui {
namespace {

TEST(SpokenName, ANewNameReplacesTheFollowerAndKeepsTheChildren)
{
    QWidget widget;
    QPointer<QLabel> label = new QLabel(QStringLiteral("texto"), &widget);
    QPointer<QObject> plain = new QObject(&widget);
    QString language = QStringLiteral("um");
    nameInSuiteLanguage(widget, [&]() -> QString { return QStringLiteral("primeiro ") + language; });
    EXPECT_EQ(widget.accessibleName(), QStringLiteral("primeiro um"));
    nameInSuiteLanguage(widget, [&]() -> QString { return QStringLiteral("segundo ") + language; });
    EXPECT_EQ(widget.accessibleName(), QStringLiteral("segundo um"));
    // Only the earlier follower went.
    EXPECT_FALSE(label.isNull());
    EXPECT_FALSE(plain.isNull());
    EXPECT_EQ(widget.children().size(), 3);

    language = QStringLiteral("dois");
    QEvent change(QEvent::LanguageChange);
    QApplication::sendEvent(&widget, &change);
    EXPECT_EQ(widget.accessibleName(), QStringLiteral("segundo dois"));

    // A name set since by other means stays.
    widget.setAccessibleName(QStringLiteral("outro"));
    QApplication::sendEvent(&widget, &change);
    EXPECT_EQ(widget.accessibleName(), QStringLiteral("outro"));
}

}  // namespace
}  // namespace qv::ui
