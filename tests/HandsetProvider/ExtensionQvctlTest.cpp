#include <gtest/gtest.h>

#include "Common/Qvctl.h"

namespace {

using qv::test::qvctl;

// The extension's items, errors and pages through qvctl: outputs compared exactly, wrong lines exit 2.
TEST(PhonesExtensionQvctlTest, ItemTranslatePagesAndNoAgentVerbs)
{
    const struct {
        QStringList args;
        int exitCode;
        const char* out;  // nullptr when only the exit code matters
    } cases[] = {
        {{"phones", "fp", "item",
          R"({"id":"o9","parentID":"o1","name":"a.JPG","size":12,"modified":-978307198.5,"capabilities":127})"},
         0,
         "filename: a.JPG\ncontentType: image/jpeg\ncapabilities: reading writing reparenting renaming deleting\n"
         "content: 12|1.5\nmetadata: 9e8211f7c14bfb8839be75028ca12bfcc7ae642a6259ee64e3b414664d18aa70"},
        {{"phones", "fp", "item",
          R"({"id":"s1","parentID":"NSFileProviderRootContainerItemIdentifier","name":"","isFolder":true,"capabilities":3})"},
         0, nullptr},
        {{"phones", "fp", "item", "[1]"}, 2, nullptr},
        {{"phones", "fp", "item", R"({"id":"o9","parentID":"o1"})"}, 2, nullptr},
        {{"phones", "fp", "translate", "app.quorvelle.phones", "7", "--item", "o7"}, 0, "NSFileProviderErrorDomain -1005"},
        {{"phones", "fp", "translate", "app.quorvelle.phones", "4", "--message", "x"}, 0, "NSCocoaErrorDomain 642"},
        {{"phones", "fp", "translate", "app.quorvelle.phones", "12"}, 0, "NSCocoaErrorDomain 256"},
        {{"phones", "fp", "translate", "NSCocoaErrorDomain", "4"}, 0, "NSCocoaErrorDomain 4"},
        {{"phones", "fp", "translate", "posix", "5"}, 0, "NSCocoaErrorDomain 256"},
        {{"phones", "fp", "translate", "app.quorvelle.phones"}, 2, nullptr},
        {{"phones", "fp", "translate", "app.quorvelle.phones", "1e400"}, 2, nullptr},
        {{"phones", "fp", "pages", "2500"}, 0, "0 999 p1000"},
        {{"phones", "fp", "pages", "2500", "--token", "p1000"}, 0, "1000 1999 p2000"},
        {{"phones", "fp", "pages", "2500", "--token", "p2000"}, 0, "2000 2499 none"},
        {{"phones", "fp", "pages", "2500", "--token", "p3000"}, 0, "empty none"},
        {{"phones", "fp", "pages", "2500", "--token", "p-3"}, 0, "0 999 p1000"},
        {{"phones", "fp", "pages", "1000"}, 0, "0 999 none"},
        {{"phones", "fp", "pages", "0"}, 0, "empty none"},
        {{"phones", "fp", "pages", "-1"}, 2, nullptr},
        {{"phones", "fp", "no-agent", "pt-BR"}, 0, "NSFileProviderErrorDomain -1004 O dispositivo foi desconectado."},
        {{"phones", "fp", "no-agent", "en", "pt"}, 0, "NSFileProviderErrorDomain -1004 The device was disconnected."},
        {{"phones", "fp", "no-agent"}, 0, "NSFileProviderErrorDomain -1004 The device was disconnected."},
    };
    for (const auto& c : cases) {
        const auto result = qvctl(c.args);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.args.join(u' ').toStdString() << ": " << result.err.toStdString();
        if (c.out)
            EXPECT_EQ(result.out, QString::fromUtf8(c.out)) << c.args.join(u' ').toStdString();
    }
    // A storage's name is "-" when empty and it stays where it is.
    const auto storage = qvctl(cases[1].args);
    EXPECT_TRUE(storage.out.startsWith(QStringLiteral("filename: -\ncontentType: inode/directory\ncapabilities: reading\n")))
        << storage.out.toStdString();
}

}  // namespace
