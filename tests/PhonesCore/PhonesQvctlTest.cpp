#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include "Common/Qvctl.h"

namespace {

struct PhonesQvctlCase {
    QStringList args;
    int exitCode;
    QString out;
};

void checkPhonesQvctl(const PhonesQvctlCase& c)
{
    const auto r = qv::test::qvctl(QStringList{u"phones"_qs} + c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(u' ').toStdString() << "\n" << r.err.toStdString();
    if (c.exitCode == 0)
        EXPECT_EQ(r.out, c.out) << c.args.join(u' ').toStdString();
    else
        EXPECT_FALSE(r.err.isEmpty()) << c.args.join(u' ').toStdString();
}

TEST(PhonesQvctlTest, NamesValidate)
{
    const PhonesQvctlCase cases[] = {
        {{u"names"_qs, u"validate"_qs, u"Fotos de São João"_qs}, 0, u"ok"_qs},
        {{u"names"_qs, u"validate"_qs, u"linha\nnova"_qs}, 0, u"invalidName"_qs},
        {{u"names"_qs, u"validate"_qs, u"a/b"_qs}, 0, u"invalidName"_qs},
        {{u"names"_qs, u"validate"_qs, u"foto."_qs, u"--sibling"_qs, u"foto."_qs}, 0, u"invalidName"_qs},
        {{u"names"_qs, u"validate"_qs, u"Caf\u00e9"_qs, u"--sibling"_qs, u"x"_qs, u"--sibling"_qs, u"CAFE\u0301"_qs},
         0,
         u"nameCollision"_qs},
        {{u"names"_qs, u"validate"_qs, u"Caf\u00e9"_qs, u"--sibling"_qs, u"Cafe"_qs}, 0, u"ok"_qs},
        {{u"names"_qs, u"validate"_qs}, 2, {}},
        {{u"names"_qs, u"validate"_qs, u"a"_qs, u"--sibling"_qs}, 2, {}},
        {{u"names"_qs, u"validate"_qs, u"a"_qs, u"--other"_qs, u"b"_qs}, 2, {}},
        {{u"names"_qs, u"check"_qs, u"a"_qs}, 2, {}},
        {{u"nothing"_qs}, 2, {}},
        {{}, 2, {}},
    };
    for (const auto& c : cases)
        checkPhonesQvctl(c);
}

TEST(PhonesQvctlTest, ErrorRecordsAndCodes)
{
    const auto byName = qv::test::qvctl({u"phones"_qs, u"error"_qs, u"fileTooLarge"_qs});
    ASSERT_EQ(byName.exitCode, 0) << byName.err.toStdString();
    EXPECT_TRUE(byName.out.startsWith(u"{\"case\":\"fileTooLarge\",\"code\":9,\"domain\":\"app.quorvelle.phones\","
                                      u"\"description\":"_qs))
        << byName.out.toStdString();
    const QJsonObject record = QJsonDocument::fromJson(byName.out.toUtf8()).object();
    EXPECT_FALSE(record.value(u"description"_qs).toString().isEmpty());
    EXPECT_NE(record.value(u"description"_qs).toString(), u"phones.error.fileTooLarge"_qs);
    const auto byCode = qv::test::qvctl({u"phones"_qs, u"error"_qs, u"9"_qs});
    EXPECT_EQ(byCode.out, byName.out);

    const PhonesQvctlCase cases[] = {
        {{u"error"_qs, u"--ptp"_qs, u"0x2019"_qs}, 0, u"busy"_qs},
        {{u"error"_qs, u"--ptp"_qs, u"8201"_qs}, 0, u"notFound"_qs},
        {{u"error"_qs, u"--ptp"_qs, u"0x2001"_qs}, 0, u"unknown"_qs},
        {{u"error"_qs, u"--ptp"_qs, u"0xFFFF"_qs}, 0, u"unknown"_qs},
        {{u"error"_qs, u"--ptp"_qs, u"0x10000"_qs}, 1, {}},
        {{u"error"_qs, u"--ptp"_qs, u"-1"_qs}, 1, {}},
        {{u"error"_qs, u"--ptp"_qs, u"0x"_qs}, 1, {}},
        {{u"error"_qs, u"--ptp"_qs, u"busy"_qs}, 1, {}},
        {{u"error"_qs, u"--ptp"_qs}, 2, {}},
        {{u"error"_qs, u"10"_qs}, 1, {}},
        {{u"error"_qs, u"-1"_qs}, 1, {}},
        {{u"error"_qs, u"99999999999999999999999"_qs}, 1, {}},
        {{u"error"_qs, u"Busy"_qs}, 1, {}},
        {{u"error"_qs}, 2, {}},
        {{u"error"_qs, u"busy"_qs, u"locked"_qs}, 2, {}},
    };
    for (const auto& c : cases)
        checkPhonesQvctl(c);
    for (int code = 0; code < 10; ++code) {
        const auto r = qv::test::qvctl({u"phones"_qs, u"error"_qs, QString::number(code)});
        ASSERT_EQ(r.exitCode, 0);
        EXPECT_EQ(QJsonDocument::fromJson(r.out.toUtf8()).object().value(u"code"_qs).toInt(-1), code);
    }
}

TEST(PhonesQvctlTest, Capabilities)
{
    const PhonesQvctlCase cases[] = {
        {{u"capabilities"_qs, u"android"_qs}, 0, u"127"_qs},
        {{u"capabilities"_qs, u"iPhone"_qs}, 0, u"3"_qs},
        {{u"capabilities"_qs, u"Android"_qs}, 1, {}},
        {{u"capabilities"_qs, u""_qs}, 1, {}},
        {{u"capabilities"_qs}, 2, {}},
    };
    for (const auto& c : cases)
        checkPhonesQvctl(c);
}

}  // namespace
