#include <functional>
#include <memory>
#include <optional>

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "Common/WaitUntil.h"
#include "QuorvelleCoreUI/SheetQuestion.h"

namespace {

QCoro::Task<> sheetQuestionAnswerInto(QCoro::Task<int> question, std::optional<int>* out)
{
    *out = co_await std::move(question);
}

struct SheetQuestionEndCase {
    const char* name;
    /// Ends the question some way other than a button: given the browse window, the sheet under the box (when the
    /// box hangs on one) and the box.
    std::function<void(QWidget* browse, QDialog* sheet, QMessageBox* box)> end;
    bool onSheet;
    int expected;
};

}  // namespace

// A question ends when its box or a window it hangs on goes, so the editor's, the paint window's and the explorer's
// callers never wait forever; a button still answers with its index.
TEST(SheetQuestion, EndsWhenTheBoxOrAWindowUnderItGoes)
{
    // The offscreen platform remarks on the boxes' fixed sizes.
    const qv::test::LogCapture platformChatter;
    const SheetQuestionEndCase cases[] = {
        {"second button clicked", {}, false, 1},
        {"window closed", [](QWidget* browse, QDialog*, QMessageBox*) { browse->close(); }, false, -1},
        {"window hidden", [](QWidget* browse, QDialog*, QMessageBox*) { browse->hide(); }, false, -1},
        {"window deleted", [](QWidget* browse, QDialog*, QMessageBox*) { delete browse; }, false, -1},
        {"box deleted", [](QWidget*, QDialog*, QMessageBox* box) { delete box; }, false, -1},
        {"window under the sheet closed", [](QWidget* browse, QDialog*, QMessageBox*) { browse->close(); }, true, -1},
        {"sheet closed", [](QWidget*, QDialog* sheet, QMessageBox*) { sheet->close(); }, true, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<QWidget> browse = new QWidget;
        browse->setObjectName(QStringLiteral("browse"));
        browse->resize(300, 200);
        browse->show();
        QPointer<QDialog> sheet;
        if (c.onSheet) {
            sheet = new QDialog(browse);
            sheet->setWindowModality(Qt::WindowModal);
            sheet->open();
        }
        auto* box = new QMessageBox(QMessageBox::Warning, QString(), QStringLiteral("Replace “a”?"));
        const QList<QAbstractButton*> buttons{box->addButton(QStringLiteral("Keep"), QMessageBox::AcceptRole),
                                              box->addButton(QStringLiteral("Stop"), QMessageBox::RejectRole)};
        QPointer<QMessageBox> boxAlive = box;
        std::optional<int> answer;
        (void)sheetQuestionAnswerInto(
            qv::SheetQuestion::ask(box, buttons, c.onSheet ? static_cast<QWidget*>(sheet) : browse.data()), &answer);
        ASSERT_TRUE(qv::test::waitUntil([&] { return box->isVisible(); }));
        EXPECT_FALSE(answer.has_value());
        if (c.expected >= 0)
            buttons[c.expected]->click();
        else
            c.end(browse, sheet, box);
        ASSERT_TRUE(qv::test::waitUntil([&] { return answer.has_value(); }));
        EXPECT_EQ(*answer, c.expected);
        ASSERT_TRUE(qv::test::waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return boxAlive.isNull();
        }));
        delete browse;
    }
}

// Without a window to hang on, the question holds the whole program.
TEST(SheetQuestion, WithoutAWindowTheBoxIsApplicationModal)
{
    const qv::test::LogCapture platformChatter;
    auto* box = new QMessageBox(QMessageBox::Warning, QString(), QStringLiteral("Alone"));
    const QList<QAbstractButton*> buttons{box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole)};
    std::optional<int> answer;
    (void)sheetQuestionAnswerInto(qv::SheetQuestion::ask(box, buttons, nullptr), &answer);
    ASSERT_TRUE(qv::test::waitUntil([&] { return box->isVisible(); }));
    EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
    buttons[0]->click();
    ASSERT_TRUE(qv::test::waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, 0);
}
