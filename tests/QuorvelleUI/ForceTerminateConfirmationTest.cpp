#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleUI/ForceTerminateConfirmation.h"

namespace qv::ui {
namespace {

QMessageBox* openBox()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            return box;
    return nullptr;
}

struct Outcome {
    std::optional<bool> confirmed;
    QString text;
    QString informative;
    QStringList buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Shows the confirmation and, once its box is open, presses the button `pick` names; bounded by the box's
// appearance and by a count of main-loop turns, never by time.
Outcome answer(const QString& pick)
{
    Outcome outcome;
    bool openedSynchronously = false;
    ForceTerminateConfirmation::system(QStringLiteral("Editor"),
                                       [&](bool confirmed) { outcome.confirmed = confirmed; });
    openedSynchronously = openBox() != nullptr;
    EXPECT_FALSE(openedSynchronously) << "the box waits for the next turn of the main loop";
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QMessageBox* box = openBox();
        if (!box)
            return;
        poll.stop();
        outcome.text = box->text();
        outcome.informative = box->informativeText();
        outcome.icon = box->icon();
        for (QAbstractButton* b : box->buttons())
            outcome.buttons.append(b->text());
        box->findChild<QPushButton*>(pick)->click();
    });
    poll.start();
    for (int turns = 0; turns < 10000 && !outcome.confirmed; ++turns)
        QApplication::processEvents();
    return outcome;
}

TEST(ForceTerminateConfirmationTest, TrueOnlyForTheConfirmButton)
{
    // The offscreen platform says it cannot raise windows or pass on size hints.
    qv::test::LogCapture platformNotes;
    const Outcome confirmed = answer(QStringLiteral("forceTerminateConfirm"));
    ASSERT_TRUE(confirmed.confirmed.has_value());
    EXPECT_TRUE(*confirmed.confirmed);
    EXPECT_EQ(confirmed.icon, QMessageBox::Warning);
    EXPECT_EQ(confirmed.text, L::string(QStringLiteral("thumbnail.forceTerminate.title")));
    EXPECT_EQ(confirmed.informative, L::string(QStringLiteral("thumbnail.forceTerminate.message")).arg(u"Editor"));
    EXPECT_TRUE(confirmed.informative.contains(u"Editor"));
    EXPECT_TRUE(confirmed.buttons.contains(L::string(QStringLiteral("thumbnail.forceTerminate.confirm"))));
    EXPECT_TRUE(confirmed.buttons.contains(L::string(QStringLiteral("common.cancel"))));

    const Outcome cancelled = answer(QStringLiteral("forceTerminateCancel"));
    ASSERT_TRUE(cancelled.confirmed.has_value());
    EXPECT_FALSE(*cancelled.confirmed);
}

}  // namespace
}  // namespace qv::ui
