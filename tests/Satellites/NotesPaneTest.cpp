#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "NotesPaneFixture.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCoreUI/PaneValueText.h"
#include "SatellitePaneFixture.h"
#include "Satellites/MiddleElidedLabel.h"
#include "Satellites/PaneStepper.h"

namespace qv::satellites::test {
namespace {

using notes::NotesSettings;
using notes::SpellCheckFileType;

class NotesPaneTest : public NotesPaneFixture {
protected:
    QStringList items(const QString& name) const
    {
        QStringList all;
        auto* combo = find<QComboBox>(name);
        for (int i = 0; combo && i < combo->count(); ++i)
            all << combo->itemText(i);
        return all;
    }
    QString valueText(const QString& key) const { return find<QLabel>(key + QStringLiteral(".value"))->text(); }
    QCheckBox* box(const QString& name) const { return find<QCheckBox>(name); }
    QCheckBox* typeBox(SpellCheckFileType type) const
    {
        return box(QStringLiteral("notes.pane.spellCheckedTypes.") + rawString(type));
    }
};

// Nothing stored: the record's defaults, with the six type toggles on but disabled while spelling is off.
TEST_F(NotesPaneTest, ShowsTheDefaultsWhenNothingIsStored)
{
    makeModule();
    makePane();
    EXPECT_EQ(find<QComboBox>(QStringLiteral("notes.pane.fontName"))->currentText(), QStringLiteral("SF Mono"));
    EXPECT_EQ(valueText(QStringLiteral("notes.pane.fontSize")),
              PaneValueText::text(QStringLiteral("notes.pane.fontSize"), 13));
    EXPECT_TRUE(box(QStringLiteral("notes.pane.wrapsLines"))->isChecked());
    EXPECT_TRUE(box(QStringLiteral("notes.pane.showsStatusBar"))->isChecked());
    EXPECT_FALSE(box(QStringLiteral("notes.pane.checksSpelling"))->isChecked());
    for (const SpellCheckFileType type : allCases<SpellCheckFileType>()) {
        SCOPED_TRACE(rawString(type).toStdString());
        ASSERT_NE(typeBox(type), nullptr);
        EXPECT_TRUE(typeBox(type)->isChecked());
        EXPECT_FALSE(typeBox(type)->isEnabled());
    }
    EXPECT_EQ(find<QComboBox>(QStringLiteral("notes.pane.openTarget"))->currentText(),
              L::text("notes.pane.openTarget.newTab"));
    EXPECT_EQ(find<QComboBox>(QStringLiteral("notes.pane.startupBehavior"))->currentText(),
              L::text("notes.pane.startupBehavior.restoreSession"));
    EXPECT_EQ(find<QComboBox>(QStringLiteral("notes.pane.newFileEncoding"))->currentText(),
              L::text("notes.encoding.utf8"));
    EXPECT_EQ(find<QComboBox>(QStringLiteral("notes.pane.newFileLineEnding"))->currentText(),
              L::text("notes.lineEnding.crlf"));
    EXPECT_FALSE(box(QStringLiteral("notes.pane.writesThroughByDefault"))->isChecked());
    EXPECT_EQ(items(QStringLiteral("notes.pane.newFileEncoding")),
              (QStringList{L::text("notes.encoding.utf8"), L::text("notes.encoding.utf16LE"),
                           L::text("notes.encoding.utf16BE"), L::text("notes.encoding.isoLatin1"),
                           L::text("notes.encoding.windows1252")}));
    EXPECT_FALSE(memory->data(NotesSettings::key()));  // showing writes nothing
}

// The wheel over a picker or a stepper that does not have the focus is the page's, to scroll: no setting changes.
TEST_F(NotesPaneTest, TheWheelChangesNoControlWithoutTheFocus)
{
    storeSettings({{QStringLiteral("keepsOrphanDrafts"), true}, {QStringLiteral("fontSize"), 20}});
    makeModule();
    makePane();
    ASSERT_NE(find(QStringLiteral("notes.pane.fontSize.stepper")), nullptr);
    const auto before = memory->data(NotesSettings::key());
    EXPECT_EQ(wheelTakersWithoutFocus(*pane), QStringList());
    EXPECT_EQ(memory->data(NotesSettings::key()), before);
}

// A stepper is its arrows in their frame: the value is the row's text, and no empty field shows beside the arrows.
TEST_F(NotesPaneTest, SteppersAreTheirArrowsWithoutAnEmptyFieldBeside)
{
    storeSettings({{QStringLiteral("keepsOrphanDrafts"), true}});
    makeModule();
    makePane();
    pane->show();
    QCoreApplication::processEvents();
    for (const char* name : {"notes.pane.fontSize.stepper", "notes.pane.orphanRetentionDays.stepper"}) {
        SCOPED_TRACE(name);
        auto* stepper = find<PaneStepper>(QString::fromLatin1(name));
        ASSERT_NE(stepper, nullptr);
        EXPECT_EQ(stepper->width(), static_cast<QWidget*>(stepper)->sizeHint().width());
        auto* field = stepper->findChild<QLineEdit*>();
        ASSERT_NE(field, nullptr);
        EXPECT_LE(field->width(), 0) << "an empty field beside the arrows";
        EXPECT_GE(stepper->width(), 8);
    }
}

// In the preferences window's scrolling module page, however narrow, the text editor's page never scrolls inside
// itself: it is as tall as its content, and only the module page scrolls.
TEST_F(NotesPaneTest, OnlyTheModulePageAroundItScrolls)
{
    makeModule();
    QScrollArea modulePage;
    modulePage.setWidgetResizable(true);
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    auto* notesPage = new NotesPane(module->paneModel(), ModulePaneContext{}, column);
    layout->addWidget(notesPage);
    layout->addStretch(1);
    modulePage.setWidget(column);
    auto* own = notesPage->findChild<QScrollArea*>(QStringLiteral("pane.scroll"));
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(own->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    for (const int width : {900, 560, 440}) {
        SCOPED_TRACE(width);
        modulePage.resize(width, 400);
        modulePage.show();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(own->verticalScrollBar()->maximum(), 0) << "the page scrolls inside itself";
        EXPECT_GT(modulePage.verticalScrollBar()->maximum(), 0);
    }
}

// Stored sizes out of range show clamped; a half size shows rounded away from zero and steps unrounded.
TEST_F(NotesPaneTest, FontSizesShowClampedAndRoundedAndStepUnrounded)
{
    // Steps that would leave the range write nothing: the stored value stays.
    struct Case {
        double stored;
        qint64 shown;
        double afterUp;
        double afterDown;
    };
    const std::vector<Case> cases{
        {100, 72, 100, 71}, {5, 8, 9, 5}, {12.5, 13, 13.5, 11.5}, {71.5, 72, 72, 70.5}, {8.5, 9, 9.5, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        makeModule();
        storeSettings({{QStringLiteral("fontSize"), c.stored}});
        makePane();
        EXPECT_EQ(valueText(QStringLiteral("notes.pane.fontSize")),
                  PaneValueText::text(QStringLiteral("notes.pane.fontSize"), c.shown));
        find<PaneStepper>(QStringLiteral("notes.pane.fontSize.stepper"))->stepBy(1);
        EXPECT_EQ(storedSettings().fontSize, c.afterUp);
        storeSettings({{QStringLiteral("fontSize"), c.stored}});
        find<PaneStepper>(QStringLiteral("notes.pane.fontSize.stepper"))->stepBy(-1);
        EXPECT_EQ(storedSettings().fontSize, c.afterDown);
        pane.reset();
        module.reset();
    }
}

// Spelling off disables the type toggles and keeps the set; on again shows the same types; every type off stores
// the empty set. The group is closed at each build, and opening it writes nothing.
TEST_F(NotesPaneTest, SpellCheckTypesAreKeptWhileDisabledAndMayAllBeOff)
{
    makeModule();
    storeSettings({{QStringLiteral("checksSpelling"), true},
                   {QStringLiteral("spellCheckedTypes"), QJsonArray{QStringLiteral("md"), QStringLiteral("lrc")}}});
    makePane();
    auto* disclosure = find<QToolButton>(QStringLiteral("notes.pane.spellCheckedTypes"));
    auto* group = find<QWidget>(QStringLiteral("notes.pane.spellCheckedTypes.group"));
    EXPECT_FALSE(disclosure->isChecked());
    EXPECT_TRUE(group->isHidden());
    const QByteArray before = memory->data(NotesSettings::key()).value_or(QByteArray());
    disclosure->click();
    EXPECT_FALSE(find<QWidget>(QStringLiteral("notes.pane.spellCheckedTypes.group"))->isHidden());
    EXPECT_EQ(memory->data(NotesSettings::key()), before);

    const std::set<SpellCheckFileType> chosen{SpellCheckFileType::md, SpellCheckFileType::lrc};
    box(QStringLiteral("notes.pane.checksSpelling"))->click();
    EXPECT_FALSE(storedSettings().checksSpelling);
    EXPECT_EQ(storedSettings().spellCheckedTypes, chosen);
    for (const SpellCheckFileType type : allCases<SpellCheckFileType>()) {
        EXPECT_FALSE(typeBox(type)->isEnabled());
        EXPECT_EQ(typeBox(type)->isChecked(), chosen.contains(type));
    }
    // The page was built anew by the store: the group stays as the user left it on this page.
    EXPECT_FALSE(find<QWidget>(QStringLiteral("notes.pane.spellCheckedTypes.group"))->isHidden());
    EXPECT_TRUE(find<QWidget>(QStringLiteral("notes.pane.spellCheckedTypes.note"))->isEnabled());

    box(QStringLiteral("notes.pane.checksSpelling"))->click();
    for (const SpellCheckFileType type : allCases<SpellCheckFileType>()) {
        EXPECT_TRUE(typeBox(type)->isEnabled());
        EXPECT_EQ(typeBox(type)->isChecked(), chosen.contains(type));
    }
    typeBox(SpellCheckFileType::md)->click();
    typeBox(SpellCheckFileType::lrc)->click();
    EXPECT_EQ(storedSettings().spellCheckedTypes, std::set<SpellCheckFileType>{});
    EXPECT_EQ(QJsonDocument::fromJson(*memory->data(NotesSettings::key()))
                  .object()
                  .value(QStringLiteral("spellCheckedTypes")),
              QJsonValue(QJsonArray{}));
    typeBox(SpellCheckFileType::txt)->click();
    EXPECT_EQ(storedSettings().spellCheckedTypes, std::set<SpellCheckFileType>{SpellCheckFileType::txt});

    makePane();
    EXPECT_FALSE(find<QToolButton>(QStringLiteral("notes.pane.spellCheckedTypes"))->isChecked());
    EXPECT_TRUE(find<QWidget>(QStringLiteral("notes.pane.spellCheckedTypes.group"))->isHidden());
}

// The picker offers the installed fixed-pitch fonts (every family when there is none) with the stored name in its
// sorted place, and keeps a name once offered.
TEST_F(NotesPaneTest, FontPickerOffersTheStoredNameInItsPlace)
{
    struct Case {
        const char* what;
        QStringList installed;
        QString stored;
        QStringList offered;
    };
    const std::vector<Case> cases{
        {"a stored font that is not installed",
         {"DejaVu Sans Mono", "Noto Mono"},
         "Liberation Mono",
         {"DejaVu Sans Mono", "Liberation Mono", "Noto Mono"}},
        {"no fixed-pitch font: every family",
         {"DejaVu Sans", "DejaVu Serif"},
         "SF Mono",
         {"DejaVu Sans", "DejaVu Serif", "SF Mono"}},
        {"nothing installed", {}, "Ω Mono", {"Ω Mono"}},
        {"the stored font is installed",
         {"Noto Mono", "DejaVu Sans Mono"},
         "Noto Mono",
         {"DejaVu Sans Mono", "Noto Mono"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        storeSettings({{QStringLiteral("fontName"), c.stored}});
        makeModule(c.installed);
        makePane();
        EXPECT_EQ(items(QStringLiteral("notes.pane.fontName")), c.offered);
        EXPECT_EQ(find<QComboBox>(QStringLiteral("notes.pane.fontName"))->currentText(), c.stored);
        pane.reset();
        module.reset();
    }

    storeSettings({});
    makeModule({QStringLiteral("DejaVu Sans Mono")});
    makePane();
    // The editor stores a font of its own while the page shows; choosing another keeps it offered.
    storeSettings({{QStringLiteral("fontName"), QStringLiteral("Adobe Mono")}});
    EXPECT_EQ(
        items(QStringLiteral("notes.pane.fontName")),
        (QStringList{QStringLiteral("Adobe Mono"), QStringLiteral("DejaVu Sans Mono"), QStringLiteral("SF Mono")}));
    find<QComboBox>(QStringLiteral("notes.pane.fontName"))->setCurrentIndex(1);
    EXPECT_EQ(storedSettings().fontName, QStringLiteral("DejaVu Sans Mono"));
    EXPECT_EQ(
        items(QStringLiteral("notes.pane.fontName")),
        (QStringList{QStringLiteral("Adobe Mono"), QStringLiteral("DejaVu Sans Mono"), QStringLiteral("SF Mono")}));
    EXPECT_EQ(find<QComboBox>(QStringLiteral("notes.pane.fontName"))->currentText(),
              QStringLiteral("DejaVu Sans Mono"));
}

// Each control writes its one member at once, through the module.
TEST_F(NotesPaneTest, EachControlWritesItsMember)
{
    makeModule();
    makePane();
    box(QStringLiteral("notes.pane.wrapsLines"))->click();
    EXPECT_FALSE(storedSettings().wrapsLines);
    box(QStringLiteral("notes.pane.showsStatusBar"))->click();
    EXPECT_FALSE(storedSettings().showsStatusBar);
    box(QStringLiteral("notes.pane.writesThroughByDefault"))->click();
    EXPECT_TRUE(storedSettings().writesThroughByDefault);
    find<QComboBox>(QStringLiteral("notes.pane.openTarget"))->setCurrentIndex(1);
    EXPECT_EQ(storedSettings().openTarget, notes::OpenTarget::newWindow);
    find<QComboBox>(QStringLiteral("notes.pane.startupBehavior"))->setCurrentIndex(1);
    EXPECT_EQ(storedSettings().startupBehavior, notes::StartupBehavior::startFresh);
    find<QComboBox>(QStringLiteral("notes.pane.newFileEncoding"))->setCurrentIndex(4);
    EXPECT_EQ(storedSettings().newFileEncoding, notes::TextEncoding::windows1252);
    find<QComboBox>(QStringLiteral("notes.pane.newFileLineEnding"))->setCurrentIndex(0);
    EXPECT_EQ(storedSettings().newFileLineEnding, notes::LineEnding::lf);
    EXPECT_TRUE(box(QStringLiteral("notes.pane.writesThroughByDefault"))->isChecked());
    EXPECT_EQ(find<QComboBox>(QStringLiteral("notes.pane.newFileLineEnding"))->currentIndex(), 0);

    find<QPushButton>(QStringLiteral("notes.pane.makeDefault"))->click();
    settle(*module);
    find<QPushButton>(QStringLiteral("notes.pane.resignDefault"))->click();
    settle(*module);
    EXPECT_EQ(registrar->registered.size(), 1);
    EXPECT_EQ(registrar->restored.size(), 1);
}

// Once the module is gone the page shows the last values and no edit or button does anything.
TEST_F(NotesPaneTest, EditsDoNothingOnceTheModuleIsGone)
{
    makeModule();
    NotesSettings last;
    last.wrapsLines = false;
    last.fontSize = 20;
    NotesPaneModel detached(last, {}, {QStringLiteral("DejaVu Sans Mono")}, module.get());
    pane = std::make_unique<NotesPane>(detached, ModulePaneContext{});
    module.reset();
    ASSERT_EQ(detached.module(), nullptr);
    box(QStringLiteral("notes.pane.wrapsLines"))->click();
    find<PaneStepper>(QStringLiteral("notes.pane.fontSize.stepper"))->stepBy(1);
    find<QComboBox>(QStringLiteral("notes.pane.openTarget"))->setCurrentIndex(1);
    find<QPushButton>(QStringLiteral("notes.pane.makeDefault"))->click();
    find<QPushButton>(QStringLiteral("notes.pane.openDraftsFolder"))->click();
    EXPECT_FALSE(memory->data(NotesSettings::key()));
    EXPECT_TRUE(registrar->registered.isEmpty());
    EXPECT_EQ(detached.settings(), last);
    EXPECT_EQ(find<QLabel>(QStringLiteral("notes.pane.draftsFolder.path"))->accessibleName(),
              L::text("notes.pane.draftsFolder.missing"));
    pane->rebuild();
    EXPECT_FALSE(box(QStringLiteral("notes.pane.wrapsLines"))->isChecked());
    EXPECT_EQ(valueText(QStringLiteral("notes.pane.fontSize")),
              PaneValueText::text(QStringLiteral("notes.pane.fontSize"), 20));
}

// Every control and label carries an identifier and a name; in both languages nothing is cut or pushed past the
// page's width in the preferences window, and a long drafts path is cut in the middle.
TEST_F(NotesPaneTest, EveryControlIsNamedAndTextsFitInBothLanguages)
{
    constexpr int kPageWidth = 520;  // the preferences window's detail area inside the module page's margins
    for (const QString& language : {QStringLiteral("en"), QStringLiteral("pt-BR")}) {
        SCOPED_TRACE(language.toStdString());
        L::setPreferredLanguage(language);
        storeSettings({{QStringLiteral("checksSpelling"), true}, {QStringLiteral("startupBehavior"), "startFresh"}});
        makeModule();
        writeDrafts(draftsFolder(),
                    {notes::DraftRecord(QUuid::createUuid(), QStringLiteral("Uma lista de compras"), std::nullopt,
                                        notes::TextEncoding::utf8, notes::LineEnding::lf, false, WallClock::now(), 0,
                                        std::nullopt, true, WallClock::now(), std::nullopt)});
        const int before = loads;
        makePane();
        pane->show();
        ASSERT_TRUE(waitLoads(before + 1));
        find<QToolButton>(QStringLiteral("notes.pane.spellCheckedTypes"))->click();
        pane->resize(kPageWidth, pane->sizeHint().height());
        QCoreApplication::processEvents();
        EXPECT_LE(pane->minimumSizeHint().width(), kPageWidth);
        QWidget* content = pane->content();
        ASSERT_NE(content, nullptr);
        EXPECT_LE(content->width(), kPageWidth);
        for (QWidget* widget : content->findChildren<QWidget*>()) {
            if (widget->isHidden() || !widget->isVisibleTo(content))
                continue;
            SCOPED_TRACE(widget->objectName().toStdString());
            if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QComboBox*>(widget)
                || qobject_cast<QAbstractSpinBox*>(widget) || qobject_cast<QLabel*>(widget)
                || qobject_cast<QGroupBox*>(widget)) {
                EXPECT_FALSE(widget->objectName().isEmpty());
                EXPECT_FALSE(widget->accessibleName().isEmpty());
            }
            const QRect inContent(widget->mapTo(content, QPoint(0, 0)), widget->size());
            EXPECT_LE(inContent.right(), content->width());
            if (auto* label = qobject_cast<QLabel*>(widget); label && !qobject_cast<MiddleElidedLabel*>(label)) {
                if (label->wordWrap())
                    EXPECT_GE(label->height(), label->heightForWidth(label->width()));
                else
                    EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
            }
            if (auto* button = qobject_cast<QAbstractButton*>(widget))
                EXPECT_GE(button->width(), button->sizeHint().width());
        }
        pane.reset();
        module.reset();
    }
    L::setPreferredLanguage(std::nullopt);
}

}  // namespace
}  // namespace qv::satellites::test
