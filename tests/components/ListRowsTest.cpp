/*
 * Puts the row renderers into a real list on a test screen, taps them and checks what the list
 * raises, selects and paints. The fixture builds a list from a row factory and numbered items, and
 * the tests then fetch the rows by index from its data group. Rows are recycled while scrolling,
 * so a row must be fetched after the scroll that brings its item into view. The two event classes
 * are also tested alone, for their defaults and for what a clone keeps.
 */
#include "ComponentTestSupport.h"
#include "components/EditableListItemRenderer.h"
#include "components/ListItemCommandEvent.h"
#include "components/ListItemRenderer.h"
#include "components/PromptListItemRenderer.h"
#include "components/PromptReturnEvent.h"
#include "platform/ui/ArrayCollection.h"
#include "platform/ui/BitmapImage.h"
#include "platform/ui/Button.h"
#include "platform/ui/IndexChangeEvent.h"
#include "platform/ui/ItemClickEvent.h"
#include "platform/ui/Label.h"
#include "platform/ui/List.h"
#include "platform/ui/MouseEvent.h"
#include "platform/ui/Scroller.h"
#include "platform/ui/StyleManager.h"

#include <functional>

using namespace components_test;
using platform::Event;

namespace {

// A richer row as the contact row is: its call button passes "call" for its item to the list.
class CallingRow : public platform::ItemRenderer {
public:
    CallingRow() : _call(new platform::Button(QStringLiteral("Call"), this)) {
        // Leaves the row's background to the row instead of the list.
        setAutoDrawBackground(false);
        _call->setGeometry(0, 0, 80, 60);
        _call->addEventListener(platform::MouseEvent::CLICK, [this](Event&) {
            // The item and index are read at the moment of the click, not when the row is made. A
            // recycled row therefore reports the item it shows now. The event bubbles but cannot
            // be cancelled.
            ListItemCommandEvent command(QStringLiteral("call"), true, false, data(), itemIndex());
            // Dispatched on the owning list, so one listener there hears the commands of every
            // row, whichever renderer instance sent them.
            owner()->dispatchEvent(command);
        });
    }
    platform::Button* callButton() const { return _call; }

protected:
    // The height of 90 puts five rows in the default list height of 450.
    QSize measure() const override { return QSize(300, 90); }

private:
    platform::Button* _call;
};

class ListRowsTest : public StageFixture {
protected:
    // Item texts carry their index, so "Item 7" at index 7 shows that data and position agree. The
    // collection and the list are created with the screen as parent. Rows are requested by the
    // callers only after nextTurn(), when the list has been shown and had a turn to lay itself
    // out.
    platform::List* makeList(std::function<platform::ItemRenderer*()> rows, int count, int height = 450) {
        QVariantList source;
        for (int i = 0; i < count; ++i) source.append(QStringLiteral("Item %1").arg(i));
        items = new platform::ArrayCollection(source, shell.screen);
        auto* list = new platform::List(shell.screen);
        list->setItemRenderer(std::move(rows));
        list->setDataProvider(items);
        list->setGeometry(0, 0, shell.screen->width(), height);
        list->show();
        nextTurn();
        return list;
    }
    // Gives null when the renderer at that index is missing or of another class. Callers that may
    // meet this assert before using the result.
    template <class Row>
    static Row* row(platform::List* list, int index) {
        return dynamic_cast<Row*>(list->dataGroup()->rendererAt(index));
    }

    // Points to the collection of the latest makeList() call. A second call replaces the pointer,
    // while the earlier list keeps its own collection.
    platform::ArrayCollection* items = nullptr;
};

// The type stays the same for all commands, so a listener registers once and tells them apart by
// the Command text. "anything" shows that the text is not limited to a fixed set.
TEST(ListItemCommandEventTest, EveryCommandHasTheOneTypeAndCarriesItsItem) {
    for (const char* command : {"select", "hide", "call", "add", "remove", "anything"}) {
        ListItemCommandEvent e(QString::fromLatin1(command));
        EXPECT_EQ(e.type(), QStringLiteral("listItemCommandEvent"));
        EXPECT_EQ(e.type(), ListItemCommandEvent::COMMAND_EVENT);
        EXPECT_EQ(e.Command, QString::fromLatin1(command));
        EXPECT_FALSE(e.ItemData.isValid());
        EXPECT_EQ(e.ItemIndex, -1) << "no index given";
        EXPECT_FALSE(e.bubbles());
        EXPECT_FALSE(e.cancelable());
    }
    // Cancelable, so preventDefault() takes effect on this event. The "call" event below is made
    // with false and the same request leaves it unprevented.
    ListItemCommandEvent select(QStringLiteral("select"), true, true, QStringLiteral("+44 20 7946 0000"), 3);
    EXPECT_TRUE(select.bubbles());
    EXPECT_EQ(select.ItemData.toString(), QStringLiteral("+44 20 7946 0000"));
    EXPECT_EQ(select.ItemIndex, 3);
    select.preventDefault();
    EXPECT_TRUE(select.isDefaultPrevented());
    ListItemCommandEvent call(QStringLiteral("call"), true, false);
    call.preventDefault();
    EXPECT_FALSE(call.isDefaultPrevented()) << "a call cannot be cancelled";

    const std::unique_ptr<Event> copy = select.clone();
    // The cast proves that clone() keeps the derived class. A plain Event copy would lose the
    // command, item and index.
    const auto* same = dynamic_cast<const ListItemCommandEvent*>(copy.get());
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(same->Command, QStringLiteral("select"));
    EXPECT_EQ(same->ItemIndex, 3);
}

TEST_F(ListRowsTest, CommandsOfEveryRowReachTheScreenOnTheListWithTheItemTappedIncludingRecycledRows) {
    // 100 rows of 90 are far more than fit in 450, so the list has to reuse renderers to reach the
    // last item.
    platform::List* list = makeList([] { return new CallingRow; }, 100);
    QList<QPair<QString, int>> heard;
    list->addEventListener(ListItemCommandEvent::COMMAND_EVENT, [&](Event& e) {
        auto& command = static_cast<ListItemCommandEvent&>(e);
        EXPECT_EQ(command.Command, QStringLiteral("call"));
        heard.append({command.ItemData.toString(), command.ItemIndex});
    });

    tap(row<CallingRow>(list, 0)->callButton());
    tap(row<CallingRow>(list, 2)->callButton());
    // Jumps to the lowest scroll position, where item 99 is in view. Its renderer is looked up
    // only after the turn that lays out the new position.
    list->scroller()->scrollTo(list->dataGroup()->maxVerticalScrollPosition());
    nextTurn();
    CallingRow* last = row<CallingRow>(list, 99);
    ASSERT_NE(last, nullptr);
    tap(last->callButton());

    EXPECT_EQ(heard, (QList<QPair<QString, int>>{{QStringLiteral("Item 0"), 0}, {QStringLiteral("Item 2"), 2},
                                                 {QStringLiteral("Item 99"), 99}}));
    // Far fewer renderers than the 100 items. With one renderer per item, the check of item 99
    // would say nothing about reuse.
    EXPECT_LT(list->dataGroup()->renderersCreated(), 20) << "the rows were recycled";
    EXPECT_EQ(list->selectedIndex(), -1) << "a command button is not a tap on the row";
}

TEST_F(ListRowsTest, GenericRowsAre90HighAndShowTheTickOnTheSelectedRowOnly) {
    const std::pair<const char*, std::function<platform::ItemRenderer*()>> kinds[] = {
        {"ListItemRenderer", [] { return new ListItemRenderer; }},
        {"EditableListItemRenderer", [] { return new EditableListItemRenderer; }},
    };
    // The same checks run for both row classes, because they share the height, the label name, the
    // tick name and the selection behaviour.
    for (const auto& [name, factory] : kinds) {
        SCOPED_TRACE(name);
        platform::List* list = makeList(factory, 4);
        auto tick = [&](int i) {
            platform::ItemRenderer* r = list->dataGroup()->rendererAt(i);
            auto* image = r->findChild<platform::BitmapImage*>(QStringLiteral("tick"));
            // Asks whether the tick would be visible inside its row, so the answer does not depend
            // on whether the screen around the row is shown.
            return image->isVisibleTo(r);
        };
        platform::ItemRenderer* first = list->dataGroup()->rendererAt(0);
        EXPECT_EQ(first->height(), 90);
        // Three rows of 90 above it make 270, which also shows that there is no gap between rows.
        EXPECT_EQ(list->dataGroup()->rowTop(3), 270);
        EXPECT_EQ(first->findChild<platform::Label*>(QStringLiteral("labelDisplay"))->text(), QStringLiteral("Item 0"));
        EXPECT_FALSE(tick(0));

        tap(list->dataGroup()->rendererAt(1), QPoint(40, 45));
        EXPECT_EQ(list->selectedIndex(), 1);
        EXPECT_TRUE(tick(1));
        EXPECT_EQ(list->dataGroup()->rendererAt(1)->currentState(), QStringLiteral("selectedAndShowsCaret"));
        tap(list->dataGroup()->rendererAt(3), QPoint(40, 45));
        EXPECT_FALSE(tick(1)) << "moving the selection hides the previous tick";
        EXPECT_TRUE(tick(3));
        EXPECT_FALSE(tick(0));
        // Clearing the selection from code must hide the tick as well, not just a tap on another
        // row.
        list->setSelectedIndex(-1);
        EXPECT_FALSE(tick(3));
        // Removes this list before the next class is tried, since both would occupy the same area
        // of the screen.
        delete list;
    }
}

TEST_F(ListRowsTest, PlainRowsDrawTheirOwnWhiteBackgroundAndEditableRowsTheLists) {
    platform::List* plain = makeList([] { return new ListItemRenderer; }, 2);
    EXPECT_FALSE(plain->dataGroup()->rendererAt(0)->autoDrawBackground());
    tap(plain->dataGroup()->rendererAt(0), QPoint(40, 45));
    // Grabs the row after it was selected. A selection colour drawn beneath it would show near the
    // corner at (5, 5), where white is expected.
    const QImage selected = plain->dataGroup()->rendererAt(0)->grab().toImage();
    EXPECT_EQ(selected.pixelColor(5, 5), QColor(0xFFFFFF)) << "no selection background under a plain row";

    platform::List* editable = makeList([] { return new EditableListItemRenderer; }, 2);
    EXPECT_TRUE(editable->dataGroup()->rendererAt(0)->autoDrawBackground());
}

TEST_F(ListRowsTest, EditButtonRaisesItemEditWithTheRowsItemAndLeavesTheSelectionAlone) {
    platform::List* list = makeList([] { return new EditableListItemRenderer; }, 5);
    // Row 0 is selected first, so a tap on the button of row 2 that leaked through to the list
    // would visibly move the selection.
    list->setSelectedIndex(0);
    int changing = 0;
    // Counts attempts to change the selection as well. The index alone would not reveal a change
    // that was started and then dropped.
    list->addEventListener(platform::IndexChangeEvent::CHANGING, [&](Event&) { ++changing; });
    QList<QPair<QString, int>> edits;
    list->addEventListener(EditableListItemRenderer::ITEM_EDIT, [&](Event& e) {
        auto& edit = static_cast<platform::ItemClickEvent&>(e);
        edits.append({edit.item().toString(), edit.index()});
    });
    auto* rowTwo = row<EditableListItemRenderer>(list, 2);
    bool laterListenerHeard = false;
    // Attached after the row has set up its own click handling, so it is called later on the same
    // button. It stays silent only if that handling stops the event for the remaining listeners
    // too, not just for the parents.
    rowTwo->btnInfo()->addEventListener(platform::MouseEvent::CLICK, [&](Event&) { laterListenerHeard = true; });

    tap(rowTwo->btnInfo());
    EXPECT_EQ(edits, (QList<QPair<QString, int>>{{QStringLiteral("Item 2"), 2}}));
    EXPECT_EQ(list->selectedIndex(), 0);
    EXPECT_EQ(changing, 0);
    EXPECT_FALSE(laterListenerHeard) << "the click stops at the edit handling";
    // The press on the button must not leave the row itself looking pressed.
    EXPECT_FALSE(rowTwo->isDown());
    // Either a ready icon or an icon source is enough. The check fails only when both are empty.
    EXPECT_FALSE(rowTwo->btnInfo()->icon().isNull() && rowTwo->btnInfo()->iconSource().isEmpty());
}

TEST_F(ListRowsTest, PromptRowsAre90HighShowTheirTextAndTheirStatesChangeNothing) {
    platform::List* list = makeList([] { return new PromptListItemRenderer; }, 3);
    auto* first = row<PromptListItemRenderer>(list, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->height(), PromptListItemRenderer::ROW_HEIGHT);
    EXPECT_EQ(first->height(), 90);
    EXPECT_TRUE(first->autoDrawBackground()) << "the list draws hover and selection";
    EXPECT_EQ(first->labelDisplay()->text(), QStringLiteral("Item 0"));
    // Geometry is relative to the row, so the label of row 0 before any tap can be compared with
    // that of row 1 once it is selected. Equal rectangles show that the selected state moves
    // nothing.
    const QRect labelBefore = first->labelDisplay()->geometry();

    int picked = -1;
    list->addEventListener(platform::IndexChangeEvent::CHANGE,
                           [&](Event& e) { picked = static_cast<platform::IndexChangeEvent&>(e).newIndex(); });
    tap(row<PromptListItemRenderer>(list, 1));
    EXPECT_EQ(picked, 1);
    auto* second = row<PromptListItemRenderer>(list, 1);
    EXPECT_EQ(second->currentState(), QStringLiteral("selectedAndShowsCaret"));
    EXPECT_EQ(second->labelDisplay()->geometry(), labelBefore);
    EXPECT_EQ(second->height(), 90);
    EXPECT_EQ(second->labelDisplay()->text(), QStringLiteral("Item 1"));
}

TEST(PromptReturnEventTest, AListAnswerAndATextAnswerLeaveTheOtherFieldAtItsDefault) {
    PromptReturnEvent fresh(PromptReturnEvent::RETURN);
    EXPECT_EQ(fresh.type(), QStringLiteral("return"));
    // Null, not merely empty, marks that no text was given, just as -1 marks that no list entry
    // was picked.
    EXPECT_TRUE(fresh.returnValue.isNull());
    EXPECT_EQ(fresh.selectedItem, -1);
    EXPECT_FALSE(fresh.bubbles());
    EXPECT_FALSE(fresh.cancelable());

    PromptReturnEvent picked(PromptReturnEvent::RETURN);
    // Index 0 is a real answer, the first entry, so it must survive cloning and stay distinct from
    // the default of -1.
    picked.selectedItem = 0;
    const std::unique_ptr<Event> copy = picked.clone();
    const auto* same = dynamic_cast<const PromptReturnEvent*>(copy.get());
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(same->selectedItem, 0);
    EXPECT_TRUE(same->returnValue.isNull());

    PromptReturnEvent typed(PromptReturnEvent::RETURN, true, true);
    typed.returnValue = QStringLiteral("abc");
    EXPECT_EQ(typed.selectedItem, -1);
    EXPECT_TRUE(typed.bubbles());
}

} // namespace

namespace {

// With the application's style sheet, editable rows are told apart by a hairline and show their
// selection in a light tint that keeps the text readable.
TEST_F(ListRowsTest, EditableRowsHaveDividersAndALightSelection) {
    // The style manager is one shared instance. The destructor clears it on every way out,
    // including a failed assertion, so the sheet does not leak into later tests. It is loaded
    // before the list exists, so the rows are made with the styles in place.
    struct AppSheet {
        AppSheet() { loaded = platform::StyleManager::instance().loadStyleSheetFile(QStringLiteral(":/assets/styles/Main.css")); }
        ~AppSheet() { platform::StyleManager::instance().clear(); }
        bool loaded = false;
    } sheet;
    ASSERT_TRUE(sheet.loaded);
    platform::List* editable = makeList([] { return new EditableListItemRenderer; }, 3);
    platform::ItemRenderer* first = editable->dataGroup()->rendererAt(0);
    tap(first, QPoint(40, 45));
    nextTurn();
    // Stops here if the tap did not select, since the pictures compared below would then both show
    // plain rows.
    ASSERT_EQ(editable->selectedIndex(), 0);
    const QImage selected = first->grab().toImage();
    const QImage plain = editable->dataGroup()->rendererAt(1)->grab().toImage();
    const QColor tint = selected.pixelColor(5, 5);
    EXPECT_NE(tint, plain.pixelColor(5, 5)) << "the selection shows";
    // Lightness runs from 0 to 255, so above 200 is a pale tint on which dark text stays readable.
    EXPECT_GT(tint.lightness(), 200) << "and stays light";
    // Samples the last pixel line of an unselected row. The sample three lines higher must differ,
    // so the line is thin and not part of the background.
    const QColor divider = plain.pixelColor(plain.width() / 2, plain.height() - 1);
    EXPECT_NE(divider, plain.pixelColor(plain.width() / 2, plain.height() - 4)) << "a hairline ends each row";
    EXPECT_LT(divider.lightness(), plain.pixelColor(5, 5).lightness());
}

} // namespace
