#include <gtest/gtest.h>

#include <QProcess>

#include "../PaintCore/QvctlPaintRunner.h"
#include "QvTestPaths.h"

namespace {

using Outcome = qv::paint::test::QvctlOutcome;

Outcome menu(const QStringList& args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(QVCTL_PATH, QStringList{QStringLiteral("paint"), QStringLiteral("menu")} + args);
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
            QString::fromUtf8(p.readAllStandardError())};
}

/// The line of the item at `path` doing `what`; empty when there is none.
QStringList line(const Outcome& o, const QString& path, const QString& what)
{
    for (const QString& l : o.out) {
        const QStringList fields = l.split(u'\t');
        if (fields.size() == 6 && fields[0] == path && fields[2] == what)
            return fields;
    }
    return {};
}

}  // namespace

// The menu as the policy and the language make it, without and with a window, and the context menu after it.
TEST(QvctlPaintMenuTest, PrintsItemsWithKeysAndEnabling)
{
    struct Case {
        const char* name;
        QStringList args;
        QString path;
        QString what;
        QString title;
        QString keys;
        QString enabled;
    };
    const Case cases[] = {
        {"control policy, no window",
         {"--language", "en"},
         "paint.menu.edit",
         "undo",
         "Undo",
         "Ctrl+Z, Meta+Z",
         "disabled"},
        {"command policy",
         {"--language", "en", "--rerur", R"({"primaryModifier": 8})"},
         "paint.menu.edit",
         "redo",
         "Redo",
         "Shift+Meta+Z, Meta+Y",
         "disabled"},
        {"new without a window", {"--language", "en"}, "paint.menu.file", "newDocument", "New", "Ctrl+N", "enabled"},
        {"save without a window", {"--language", "en"}, "paint.menu.file", "save", "Save", "Ctrl+S", "disabled"},
        {"save with a window",
         {"--language", "en", "--window"},
         "paint.menu.file",
         "save",
         "Save",
         "Ctrl+S",
         "enabled"},
        {"portuguese", {"--language", "pt-BR"}, "paint.menu.edit", "copy", "Copiar", "Ctrl+C, Meta+C", "disabled"},
        {"grid spacing with a window",
         {"--language", "en", "--window"},
         "paint.menu.view/paint.menu.gridSpacing",
         "gridSpacing:px10",
         "10 px",
         "-",
         "enabled"},
        {"context menu",
         {"--language", "en", "--window"},
         "context",
         "imageProperties",
         "Image properties…",
         "-",
         "enabled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = menu(c.args);
        ASSERT_EQ(o.exitCode, 0);
        const QStringList fields = line(o, c.path, c.what);
        ASSERT_EQ(fields.size(), 6) << o.out.join(u'\n').toStdString();
        EXPECT_EQ(fields[1], c.title);
        EXPECT_EQ(fields[3], c.keys);
        EXPECT_EQ(fields[4], c.enabled);
    }
    const Outcome windowed = menu({"--window"});
    EXPECT_EQ(line(windowed, "paint.menu.view/paint.menu.gridSpacing", "gridSpacing:automatic").value(5),
              QStringLiteral("checked"));
    EXPECT_TRUE(line(menu({}), "context", "imageProperties").isEmpty());
    EXPECT_EQ(menu({"--rerur", "not json"}).exitCode, 2);
}
