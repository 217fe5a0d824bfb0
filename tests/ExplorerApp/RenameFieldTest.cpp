#include <optional>

#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "Common/KeptLanguage.h"
#include "Common/LogCapture.h"
#include "ExplorerApp/RenameField.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCoreUI/RerurToolTip.h"

namespace {

using qv::explorerapp::RenameField;

struct RenameStemCase {
    QString name;
    bool isFolder;
    QString stem;
};

TEST(RenameFieldTest, beginningSelectsTheStemAndShowsTheWholeName)
{
    const QString undecodable = qv::FileNameCodec::decode(QByteArrayLiteral("caf\xe9.draft.txt"));
    const RenameStemCase cases[] = {
        {QStringLiteral("report.final.pdf"), false, QStringLiteral("report.final")},
        {QStringLiteral(".profile"), false, QStringLiteral(".profile")},
        {QStringLiteral("README"), false, QStringLiteral("README")},
        {QStringLiteral("photos.2024"), true, QStringLiteral("photos.2024")},
        {QStringLiteral("notas de relatório\n2024.txt"), false, QStringLiteral("notas de relatório\n2024")},
        {QStringLiteral("trailing."), false, QStringLiteral("trailing")},
        {undecodable, false, qv::FileNameCodec::decode(QByteArrayLiteral("caf\xe9.draft"))},
    };
    for (const RenameStemCase& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(c.name.left(RenameField::stemLength(c.name, c.isFolder)), c.stem);
        RenameField field;
        field.beginEditing(c.name, c.isFolder);
        EXPECT_EQ(field.text(), c.name);
        EXPECT_EQ(field.selectedText(), c.stem);
        EXPECT_EQ(field.selectionStart(), 0);
    }
}

TEST(RenameFieldTest, aRefusedNameBeepsShowsTheReasonAndKeepsEditingUntilCorrected)
{
    RenameField field;
    int beeps = 0;
    field.setBeep([&beeps] { ++beeps; });
    QSignalSpy committed(&field, &RenameField::committed);
    QSignalSpy cancelled(&field, &RenameField::cancelled);
    field.beginEditing(QStringLiteral("relatório.txt"), false);

    field.setText(QStringLiteral("a/b.txt"));
    QTest::keyClick(&field, Qt::Key_Return);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(committed.count(), 0);
    EXPECT_EQ(qv::rerurToolTip(&field), qv::L::string(QStringLiteral("explorer.name.error.containsSlash")));
    EXPECT_EQ(field.text(), QStringLiteral("a/b.txt"));

    field.setText(QStringLiteral("   "));
    QTest::keyClick(&field, Qt::Key_Enter);
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(qv::rerurToolTip(&field), qv::L::string(QStringLiteral("explorer.name.error.empty")));

    field.setText(QStringLiteral("relatório\nfinal.txt"));
    QTest::keyClick(&field, Qt::Key_Return);
    EXPECT_EQ(beeps, 2);
    ASSERT_EQ(committed.count(), 1);
    EXPECT_EQ(committed.first().first().toString(), QStringLiteral("relatório\nfinal.txt"));
    EXPECT_FALSE(qv::rerurToolTip(&field).has_value());
    EXPECT_EQ(cancelled.count(), 0);

    // Once committed, a second Return is not a second rename.
    QTest::keyClick(&field, Qt::Key_Return);
    EXPECT_EQ(committed.count(), 1);
}

TEST(RenameFieldTest, escapeCancelsAndCommitsNothing)
{
    RenameField field;
    int beeps = 0;
    field.setBeep([&beeps] { ++beeps; });
    QSignalSpy committed(&field, &RenameField::committed);
    QSignalSpy cancelled(&field, &RenameField::cancelled);
    field.beginEditing(QStringLiteral("photo.jpg"), false);
    field.setText(QStringLiteral("bad/name"));
    QTest::keyClick(&field, Qt::Key_Escape);
    EXPECT_EQ(cancelled.count(), 1);
    EXPECT_EQ(committed.count(), 0);
    EXPECT_EQ(beeps, 0);
    EXPECT_FALSE(qv::rerurToolTip(&field).has_value());
}

/// The view a rename field sits in; counts the toolkit's tooltip requests that reach it.
class RowsUnderField final : public QWidget {
public:
    int toolTipRequests = 0;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::ToolTip)
            ++toolTipRequests;
        return QWidget::event(event);
    }
};

struct RefusalCase {
    const char* language;
    QString typed;
    const char* reason;
    /// The field's top in a view 300 high: the reason goes below it, or above when there is no room below.
    int fieldTop;
};

// Each refused name keeps the field open and says why beside it, in a label that assistive technology reads, in
// either language; pointing at the field never shows the row's tooltip below it.
TEST(RenameFieldTest, aRefusedNameSaysWhyBesideTheFieldUntilANameIsAccepted)
{
    const RefusalCase cases[] = {
        {"en", QStringLiteral("bad/name"), "explorer.name.error.containsSlash", 40},
        {"pt-BR", QStringLiteral("bad/name"), "explorer.name.error.containsSlash", 270},
        {"en", QStringLiteral("relatório\nfinal.txt"), "explorer.name.error.exists", 40},
        {"pt-BR", QStringLiteral("relatório\nfinal.txt"), "explorer.name.error.exists", 40},
        {"en", QStringLiteral(" \t "), "explorer.name.error.empty", 270},
        {"pt-BR", QStringLiteral(".."), "explorer.name.error.reserved", 40},
        {"en", QStringLiteral("a") + QChar(0) + QStringLiteral("b"), "explorer.name.error.containsNull", 40},
        {"pt-BR", QString(128, QChar(0xe7)), "explorer.name.error.tooLong", 40},
    };
    qv::test::KeptLanguage language;
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.reason);
        language.choose(c.language);
        RowsUnderField rows;
        rows.resize(400, 300);
        auto* field = new RenameField(&rows);
        field->setGeometry(20, c.fieldTop, 150, 24);
        field->setBeep([] {});
        field->setNameTaken([](const QString& name) { return name == QStringLiteral("relatório\nfinal.txt"); });
        QSignalSpy committed(field, &RenameField::committed);
        {
            const qv::test::LogCapture capture;  // the offscreen platform's size-hint notice
            rows.show();
        }
        field->beginEditing(QStringLiteral("photo.jpg"), false);
        field->setText(c.typed);
        QTest::keyClick(field, Qt::Key_Return);

        const QString reason = qv::L::string(QString::fromLatin1(c.reason));
        EXPECT_EQ(committed.count(), 0);
        EXPECT_EQ(field->text(), c.typed);
        const auto* label = rows.findChild<QLabel*>(QStringLiteral("renameField.refusal"), Qt::FindDirectChildrenOnly);
        ASSERT_NE(label, nullptr);
        EXPECT_TRUE(label->isVisible());
        EXPECT_EQ(label->text(), reason);
        EXPECT_EQ(label->accessibleName(), reason);
        EXPECT_EQ(label->geometry().left(), field->geometry().left());
        if (c.fieldTop + 24 + label->height() <= rows.height())
            EXPECT_EQ(label->geometry().top(), field->geometry().bottom() + 1);
        else
            EXPECT_EQ(label->geometry().bottom(), field->geometry().top() - 1);
        EXPECT_LE(label->geometry().right(), rows.width());

        QHelpEvent hover(QEvent::ToolTip, QPoint(5, 5), field->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(field, &hover);
        EXPECT_EQ(rows.toolTipRequests, 0);
        EXPECT_EQ(qv::rerurToolTip(field), reason);

        field->setText(QStringLiteral("photo 2.jpg"));
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(committed.count(), 1);
        EXPECT_FALSE(label->isVisible());
        EXPECT_TRUE(label->accessibleName().isEmpty());
    }
}

struct RenameKeyCase {
    const char* what;
    bool editing;
    Qt::Key key;
    /// A key that types sends its character, so that Shift gives the capital.
    char typing;
    Qt::KeyboardModifiers modifiers;
    std::optional<QString> typed;
    int fired;
};

TEST(RenameFieldTest, keysBoundToMenuItemsTypeWhileEditingButControlShortcutsFire)
{
    const RenameKeyCase cases[] = {
        {"plain key while editing", true, Qt::Key_R, 'r', Qt::NoModifier, QStringLiteral("r"), 0},
        {"shifted key while editing", true, Qt::Key_R, 'R', Qt::ShiftModifier, QStringLiteral("R"), 0},
        {"alt key while editing", true, Qt::Key_R, 'r', Qt::AltModifier, std::nullopt, 0},
        {"function key while editing", true, Qt::Key_F5, 0, Qt::NoModifier, QString(), 0},
        {"control key while editing", true, Qt::Key_R, 'r', Qt::ControlModifier, QString(), 1},
        {"alt key when not editing", false, Qt::Key_R, 'r', Qt::AltModifier, std::nullopt, 1},
        {"function key when not editing", false, Qt::Key_F5, 0, Qt::NoModifier, QString(), 1},
    };
    for (const RenameKeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* field = new RenameField(&window);
        layout->addWidget(field);
        int fired = 0;
        for (const QKeySequence& sequence :
             {QKeySequence(Qt::Key_R), QKeySequence(Qt::SHIFT | Qt::Key_R), QKeySequence(Qt::ALT | Qt::Key_R),
              QKeySequence(Qt::CTRL | Qt::Key_R), QKeySequence(Qt::Key_F5)}) {
            auto* action = new QAction(&window);
            action->setShortcut(sequence);
            action->setShortcutContext(Qt::ApplicationShortcut);
            QObject::connect(action, &QAction::triggered, &window, [&fired] { ++fired; });
            window.addAction(action);
        }
        {
            // The offscreen plugin only says that it cannot pass size hints on.
            const qv::test::LogCapture capture;
            window.show();
            window.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
            for (const QString& message : capture.messages())
                EXPECT_TRUE(message.contains(QStringLiteral("propagateSizeHints"))) << message.toStdString();
        }
        if (c.editing)
            field->beginEditing(QString(), false);
        field->setFocus();
        if (c.typing)
            QTest::keyClick(field, c.typing, c.modifiers);
        else
            QTest::keyClick(field, c.key, c.modifiers);
        if (c.typed) {
            EXPECT_EQ(field->text(), *c.typed);
        }
        EXPECT_EQ(fired, c.fired);
    }
}

}  // namespace
