#include <QKeySequence>

#include <gtest/gtest.h>

#include "Common/Qvctl.h"

namespace {

using qv::test::qvctl;

QStringList explorerArgs(const QStringList& args)
{
    return QStringList{QStringLiteral("explorer")} + args;
}

struct QvctlCase {
    const char* name;
    QStringList args;
    int exitCode;
    QString out;
};

TEST(QvctlCommandMenuTest, menuKeysAndMenuLayout)
{
    const QString del = QKeySequence(Qt::Key_Delete).toString(QKeySequence::NativeText);
    const QvctlCase cases[] = {
        {"copy under control with twins everywhere",
         {"menu-keys", "copy", "--primary", "control", "--twins", "commandEverywhere"}, 0, "Ctrl+C\nMeta+C"},
        {"copy under command", {"menu-keys", "copy", "--primary", "command"}, 0, "Meta+C"},
        {"zoom in", {"menu-keys", "zoomIn", "--primary", "control", "--twins", "universalFive"}, 0, "Ctrl++\nCtrl+="},
        {"rename shows none", {"menu-keys", "rename"}, 0, "none"},
        {"an unknown command", {"menu-keys", "nada"}, 2, ""},
        {"an unknown rule", {"menu-keys", "copy", "--twins", "always"}, 2, ""},
        {"the layout",
         {"menu-layout", "--commands", "paste,open,view,delete,emptyTrash", "--submenus", "view", "--disabled",
          "emptyTrash"},
         0,
         QStringLiteral("view\n  (supplied)\n-\nopen\n-\npaste\n-\ndelete [%1]\n-\nemptyTrash (disabled)").arg(del)},
        {"everything hidden", {"menu-layout", "--commands", "open", "--hidden", "open"}, 0, "no menu"},
        {"no commands", {"menu-layout"}, 2, ""},
    };
    for (const QvctlCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = qvctl(explorerArgs(c.args));
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err.toStdString();
        if (c.exitCode == 0)
            EXPECT_EQ(result.out, c.out);
    }
}

}  // namespace
