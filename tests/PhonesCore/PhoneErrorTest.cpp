#include <limits>

#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "PhonesCore/CapabilityGuard.h"
#include "PhonesCore/PhoneError.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::phonescore {
namespace {

struct PhoneErrorRow {
    PhoneError error;
    const char* name;
    qint64 code;
};

const PhoneErrorRow kPhoneErrorRows[] = {
    {PhoneError::disconnected, "disconnected", 0},
    {PhoneError::locked, "locked", 1},
    {PhoneError::busy, "busy", 2},
    {PhoneError::noSpace, "noSpace", 3},
    {PhoneError::invalidName, "invalidName", 4},
    {PhoneError::nameCollision, "nameCollision", 5},
    {PhoneError::unsupported, "unsupported", 6},
    {PhoneError::notFound, "notFound", 7},
    {PhoneError::unknown, "unknown", 8},
    {PhoneError::fileTooLarge, "fileTooLarge", 9},
};

// The language override is process-wide; each test leaves it as it found it.
class PhoneErrorTest : public ::testing::Test {
protected:
    void SetUp() override { m_language = L::preferredLanguage(); }
    void TearDown() override { L::setPreferredLanguage(m_language); }

private:
    std::optional<QString> m_language;
};

TEST_F(PhoneErrorTest, CasesCodesAndKeysInTableOrder)
{
    ASSERT_EQ(std::size(kPhoneErrorRows), allCases<PhoneError>().size());
    for (std::size_t i = 0; i < std::size(kPhoneErrorRows); ++i) {
        const PhoneErrorRow& row = kPhoneErrorRows[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(allCases<PhoneError>()[i], row.error);
        EXPECT_EQ(errorCode(row.error), row.code);
        EXPECT_EQ(phoneErrorFromCode(row.code), row.error);
        EXPECT_EQ(rawString(row.error), QString::fromLatin1(row.name));
        EXPECT_EQ(messageKey(row.error), u"phones.error."_qs + QString::fromLatin1(row.name));
    }
    for (const qint64 code : {qint64(-1), qint64(10), std::numeric_limits<qint64>::min(),
                              std::numeric_limits<qint64>::max(), qint64(1) << 32})
        EXPECT_EQ(phoneErrorFromCode(code), std::nullopt) << code;
    EXPECT_EQ(QString::fromLatin1(kPhoneErrorDomain), u"app.quorvelle.phones"_qs);
}

// The keys are built from the case names, which no source holds as a whole literal: both tables are checked here.
TEST_F(PhoneErrorTest, EveryMessageKeyIsInBothStringsTables)
{
    for (const char* language : {"pt-BR", "en"}) {
        const QSet<QString> keys = L::allKeys(L::bundle(), QString::fromLatin1(language));
        ASSERT_FALSE(keys.isEmpty()) << language;
        for (const PhoneError error : allCases<PhoneError>())
            EXPECT_TRUE(keys.contains(messageKey(error))) << language << " " << messageKey(error).toStdString();
    }
}

TEST_F(PhoneErrorTest, ErrorRecordOfEveryCase)
{
    L::setPreferredLanguage(u"en"_qs);
    QSet<QString> messages;
    for (const PhoneErrorRow& row : kPhoneErrorRows) {
        SCOPED_TRACE(row.name);
        const SuiteError record = nsError(row.error);
        EXPECT_EQ(record.domain, u"app.quorvelle.phones"_qs);
        EXPECT_EQ(record.code, row.code);
        EXPECT_EQ(record.message, L::string(messageKey(row.error), u"en"_qs));
        EXPECT_NE(record.message, messageKey(row.error));
        EXPECT_EQ(record.underlying, nullptr);
        EXPECT_EQ(phoneErrorFromSuiteError(record), row.error);
        messages.insert(record.message);
    }
    EXPECT_EQ(messages.size(), qsizetype(std::size(kPhoneErrorRows))) << "every case says something of its own";

    // Looked up at the moment of the conversion: a new language shows at once.
    const SuiteError english = nsError(PhoneError::fileTooLarge);
    L::setPreferredLanguage(u"pt-BR"_qs);
    const SuiteError portuguese = nsError(PhoneError::fileTooLarge);
    EXPECT_EQ(portuguese.code, 9);
    EXPECT_EQ(portuguese.message, L::string(u"phones.error.fileTooLarge"_qs, u"pt-BR"_qs));
    EXPECT_NE(english.message, portuguese.message);
    EXPECT_EQ(nsError(PhoneError::disconnected).code, 0);
    EXPECT_FALSE(nsError(PhoneError::disconnected).message.isEmpty());
}

TEST_F(PhoneErrorTest, MessageFallsBackToItsKeyWhenNoTableHasIt)
{
    const QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    const MessageLookup noTables = [&empty](const QString& key) {
        return L::string(key, std::nullopt, empty.path(), {u"en"_qs});
    };
    for (const PhoneErrorRow& row : kPhoneErrorRows) {
        EXPECT_EQ(localizedMessage(row.error, noTables), messageKey(row.error));
        EXPECT_EQ(nsError(row.error, noTables).message, messageKey(row.error));
        EXPECT_EQ(nsError(row.error, noTables).code, row.code);
    }
}

TEST_F(PhoneErrorTest, OnlyThePhonesDomainReadsBack)
{
    struct Case {
        SuiteError error;
        std::optional<PhoneError> expected;
    };
    const Case cases[] = {
        {SuiteError{u"app.quorvelle.phones"_qs, 5, u"x"_qs}, PhoneError::nameCollision},
        {SuiteError{u"app.quorvelle.phones"_qs, 10, u"x"_qs}, std::nullopt},
        {SuiteError{u"app.quorvelle.phones"_qs, -1, u"x"_qs}, std::nullopt},
        {SuiteError{u"NSPOSIXErrorDomain"_qs, 5, u"x"_qs}, std::nullopt},
        {SuiteError{u"app.quorvelle.phones.extension"_qs, 0, u"x"_qs}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(phoneErrorFromSuiteError(c.error), c.expected) << c.error.domain.toStdString() << c.error.code;
}

TEST_F(PhoneErrorTest, PtpResponseCodes)
{
    struct Case {
        quint16 code;
        PhoneError error;
    };
    const Case cases[] = {
        {0x2005, PhoneError::unsupported}, {0x2009, PhoneError::notFound}, {0x200C, PhoneError::noSpace},
        {0x2013, PhoneError::locked},      {0x2019, PhoneError::busy},     {0x2001, PhoneError::unknown},
        {0x2002, PhoneError::unknown},     {0x0000, PhoneError::unknown},  {0xFFFF, PhoneError::unknown},
        {0xA001, PhoneError::unknown},     {0x201A, PhoneError::unknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(phoneErrorFromPTPResponse(c.code), c.error) << std::hex << c.code;
}

TEST_F(PhoneErrorTest, ImageCaptureCodes)
{
    struct Case {
        qint64 code;
        PhoneError error;
    };
    const Case cases[] = {
        {-9958, PhoneError::disconnected},
        {-9921, PhoneError::disconnected},
        {-9902, PhoneError::disconnected},
        {-9901, PhoneError::disconnected},
        {-9954, PhoneError::busy},
        {-9943, PhoneError::locked},
        {-21450, PhoneError::notFound},
        {0, PhoneError::unknown},
        {-9957, PhoneError::unknown},
        {9958, PhoneError::unknown},
        {-9958 - (qint64(1) << 32), PhoneError::unknown},
        {std::numeric_limits<qint64>::min(), PhoneError::unknown},
        {std::numeric_limits<qint64>::max(), PhoneError::unknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(phoneErrorFromImageCapture(c.code), c.error) << c.code;
}

TEST(CapabilityGuardTest, ChecksTheRequiredMember)
{
    struct Case {
        PhoneOperation op;
        PhoneCapabilities set;
        bool allowed;
    };
    const Case cases[] = {
        {PhoneOperation::upload, PhoneCapabilities::iPhone, false},
        {PhoneOperation::download, PhoneCapabilities::iPhone, true},
        {PhoneOperation::list, PhoneCapabilities{}, false},
        {PhoneOperation::createFolder, PhoneCapabilities::android, true},
        {PhoneOperation::delete_, PhoneCapabilities::iPhone, false},
        {PhoneOperation::move, PhoneCapabilities::move, true},
        {PhoneOperation::rename, PhoneCapabilities::fromSignedRawValue(-1 & ~qint64(16)), false},
        {PhoneOperation::rename, PhoneCapabilities::fromSignedRawValue(-1), true},
    };
    for (const Case& c : cases) {
        const auto checked = CapabilityGuard::check(c.op, c.set);
        EXPECT_EQ(checked.has_value(), c.allowed) << rawString(c.op).toStdString() << " " << c.set.rawValue();
        if (!checked) {
            EXPECT_EQ(checked.error(), PhoneError::unsupported);
        }
    }
}

}  // namespace
}  // namespace qv::phonescore
