/*
 * Reads DirectorySummary and ContactRecord from fixture replies and checks what becomes of members
 * that are null, empty or absent. Captions of a directory fall back to numbered defaults, while
 * the fields of a contact record keep null and empty apart. The expected values mirror the
 * fixtures, so both have to be edited together.
 */
#include "dto/ContactRecord.h"
#include "dto/DirectorySummary.h"
#include "mobile/dto/RecordFixtures.h"
#include "platform/json/ParseError.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

using recordtests::fixture;

TEST(DirectorySummaryRecord, CaptionsTheReplyLacksKeepTheirDefaults) {
    const std::unique_ptr<DirectorySummary> d(DirectorySummary::FromJSON(fixture("directory.json")));
    EXPECT_EQ(d->ID(), "dir-personal");
    EXPECT_EQ(d->Name(), "My contacts");
    EXPECT_EQ(d->Type(), 0);
    EXPECT_TRUE(d->IsPersonal());
    EXPECT_FALSE(d->IsReadOnly());
    EXPECT_FALSE(d->IsGlobal());
    EXPECT_EQ(d->RecordCount(), 12);
    EXPECT_EQ(d->Field1_Label(), "Company");
    EXPECT_EQ(d->Field2_Label(), "Field 2");  // null in the reply
    EXPECT_EQ(d->Field5_Label(), "Field 5");
    EXPECT_EQ(d->Tel1_Label(), "Work");
    EXPECT_EQ(d->Tel2_Label(), "Telephone 2");
    EXPECT_EQ(d->Tel3_Label(), "Fax");

    // An empty reply is a parse error, not a directory full of defaults. The delete frees the
    // object should the call return.
    EXPECT_THROW(delete DirectorySummary::FromJSON(QString()), platform::json::ParseError);
}

TEST(ContactRecordRecord, ReadsEveryMember) {
    const std::unique_ptr<ContactRecord> r(ContactRecord::FromJSON(fixture("contactRecord.json")));
    EXPECT_EQ(r->Id(), 42);
    EXPECT_EQ(r->Name(), "Grace Hopper");
    EXPECT_EQ(r->DirectoryID(), "dir-personal");
    EXPECT_TRUE(r->IsVip());
    EXPECT_EQ(r->VipText(), "Key account");
    EXPECT_EQ(r->Field1(), "Northwind");
    EXPECT_EQ(r->Field2(), "");
    // The comparison above would also accept a null string, so emptiness and null are checked
    // separately.
    EXPECT_FALSE(r->Field2().isNull());
    EXPECT_TRUE(r->Field4().isNull());
    EXPECT_EQ(r->Field10(), "last");
    EXPECT_EQ(r->Number2(), "+441632960101");
    EXPECT_TRUE(r->Number3().isNull());
    EXPECT_EQ(r->Number4(), "");

    const ContactRecord fresh;
    EXPECT_EQ(fresh.Id(), 0);  // not created on the server yet
}

} // namespace
