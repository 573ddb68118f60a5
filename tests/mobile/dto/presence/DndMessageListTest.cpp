/*
 * Reads the server's list of do-not-disturb messages through the generic array helper, including a
 * number written as 2.0 and a stray lower-case member, which is ignored.
 */
#include "dto/presence/DndMessage.h"
#include "util/Helpers.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

TEST(DndMessageList, TheServersListReadsIntoMessages) {
    const auto list = Helpers::ArrayFromJSON<DndMessage>(
        QStringLiteral(R"([{"Name":"In a meeting","Number":1},{"Name":"On holiday","Number":2.0,"name":"x"}])"));
    ASSERT_TRUE(list.has_value());
    // The helper returns raw pointers, which are taken over here for deletion.
    std::vector<std::unique_ptr<DndMessage>> owned(list->begin(), list->end());
    ASSERT_EQ(owned.size(), 2u);
    EXPECT_EQ(owned[0]->Name(), "In a meeting");
    EXPECT_EQ(owned[0]->Number(), 1);
    EXPECT_EQ(owned[1]->Name(), "On holiday");
    EXPECT_EQ(owned[1]->Number(), 2);
    // An empty array gives nullopt, not an empty list.
    EXPECT_FALSE(Helpers::ArrayFromJSON<DndMessage>(QStringLiteral("[]")).has_value());
}

} // namespace
