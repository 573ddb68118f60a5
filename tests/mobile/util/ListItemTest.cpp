/*
 * Checks that both value types work through Qt's meta-object system: ListItem is read by property
 * name from a plain pointer, and ReturnView survives a trip through QVariant.
 */
#include "util/ListItem.h"
#include "util/ReturnView.h"

#include <QMetaProperty>
#include <QVariant>
#include <gtest/gtest.h>

// Pick lists and view data reach these by property name through QVariant.
TEST(ListItem, FieldsReadableByName) {
    const ListItem item("Mobile", "2:3");
    const QMetaObject& meta = ListItem::staticMetaObject;
    // An unknown name gives index -1 and an invalid property, whose value reads as an empty
    // string.
    EXPECT_EQ(meta.property(meta.indexOfProperty("Text")).readOnGadget(&item).toString(), "Mobile");
    EXPECT_EQ(meta.property(meta.indexOfProperty("Value")).readOnGadget(&item).toString(), "2:3");

    const QVariant data = QVariant::fromValue(ReturnView("SoftphoneCallView"));
    ASSERT_TRUE(data.canConvert<ReturnView>());
    EXPECT_EQ(data.value<ReturnView>().view, "SoftphoneCallView");
}
