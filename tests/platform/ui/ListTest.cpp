/*
 * Runs a list of contact rows on a stage and checks that a handful of row widgets can serve a long
 * collection. The fixture puts one list on the stage, with a row class that counts its
 * constructions. A test binds a local collection, then scrolls, taps, drags or edits, and reads
 * the outcome back through the list's data group. Widgets are reused for other items, so rows are
 * looked up by item index after a change, except where the reuse of one widget is the point.
 */
#include "UiTestSupport.h"
#include "platform/runtime/Clock.h"
#include "platform/ui/ArrayCollection.h"
#include "platform/ui/CollectionEvent.h"
#include "platform/ui/DataGroup.h"
#include "platform/ui/IndexChangeEvent.h"
#include "platform/ui/ItemClickEvent.h"
#include "platform/ui/ItemRenderer.h"
#include "platform/ui/Label.h"
#include "platform/ui/List.h"
#include "platform/ui/Scroller.h"
#include "platform/ui/Stage.h"
#include "platform/ui/VerticalLayout.h"

#include <QSet>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace platform;

namespace {

constexpr int kRowHeight = 90;

// A contact-like row: a name and a number, 90 high.
class ContactRow : public ItemRenderer {
    Q_OBJECT
public:
    // Static because the list builds the rows through a factory, out of the test's sight. It
    // outlives a test, so SetUp must set it back to 0 or rows of earlier tests would count too.
    static inline int made = 0;
    ContactRow() {
        ++made;
        setFixedHeight(kRowHeight);
        auto* layout = new VerticalLayout(this);
        layout->addWidget(_name = new Label);
        layout->addWidget(_number = new Label);
    }
    QString name() const { return _name->text(); }

protected:
    // A recycled row gets here again with each new item, so both labels are written every time. A
    // missing key gives an empty string, which clears the text of the item before; the items below
    // that have only a name rely on this.
    void dataChanged() override {
        const QVariantMap m = data().toMap();
        _name->setText(m.value(QStringLiteral("name")).toString());
        _number->setText(m.value(QStringLiteral("number")).toString());
    }
    QSize measure() const override { return QSize(300, kRowHeight); }

private:
    Label* _name;
    Label* _number;
};

// The name carries the index, so a row's text tells which item it shows. The number is padded to
// four digits: 7 becomes 0007.
QVariantList contacts(int n) {
    QVariantList out;
    out.reserve(n);
    for (int i = 0; i < n; ++i)
        out.append(QVariantMap{{QStringLiteral("name"), QStringLiteral("Contact %1").arg(i)},
                               {QStringLiteral("number"), QStringLiteral("+44 20 7946 %1").arg(i, 4, 10, QChar(u'0'))}});
    return out;
}

class ListTest : public ::testing::Test {
protected:
    void SetUp() override {
        ContactRow::made = 0;
        stage = std::make_unique<Stage>();
        list = new List;
        stage->setContent(list);
        list->setItemRenderer([] { return new ContactRow; });
        list->setLabelField(QStringLiteral("name"));
        stage->show();
    }
    // The collections are locals of the test bodies and are destroyed before this runs, so the
    // list outlives its data provider.
    void TearDown() override { stage.reset(); }

    // Every row in view shows the item of its index at the place of its index.
    void expectRowsMatchPosition() {
        // Needs ContactRow renderers and an unedited collection, since the expected name is built
        // from the index. At position 37, row 0 must be at -37 and row 1 at 90 - 37 = 53. A
        // failing ASSERT leaves only this helper, and the calling test goes on.
        DataGroup* g = list->dataGroup();
        const int y = static_cast<int>(g->verticalScrollPosition());
        for (ItemRenderer* r : g->renderersInView()) {
            auto* row = static_cast<ContactRow*>(r);
            ASSERT_EQ(row->name(), QStringLiteral("Contact %1").arg(r->itemIndex()));
            ASSERT_EQ(r->label(), row->name());
            ASSERT_EQ(r->geometry().top(), r->itemIndex() * kRowHeight - y);
            ASSERT_TRUE(r->isVisible());
        }
    }

    std::unique_ptr<Stage> stage;
    List* list = nullptr;
};

TEST_F(ListTest, TenThousandRowsScrollTopToBottomOnAFewRecycledRows) {
    ArrayCollection items(contacts(10000));
    list->setDataProvider(&items);
    DataGroup* g = list->dataGroup();
    // The height in rows, rounded up, plus one. For a height of 900 that is 989 / 90 = 10, plus 1
    // = 11: at position 37 rows 0 to 10 show, the first and the last in part.
    const int visible = (g->height() + kRowHeight - 1) / kRowHeight + 1;
    EXPECT_EQ(g->contentHeight(), 10000 * kRowHeight);
    expectRowsMatchPosition();

    QSet<ItemRenderer*> seen;
    for (ItemRenderer* r : g->renderersInView()) seen.insert(r);
    const int step = 37;  // not a divisor of the row height, so rows cross the edges at odd places
    for (int y = 0; y <= g->maxVerticalScrollPosition(); y += step) {
        g->setVerticalScrollPosition(y);
        for (ItemRenderer* r : g->renderersInView()) seen.insert(r);
        ASSERT_LE(static_cast<int>(g->renderersInView().size()), visible);
    }
    // The loop may stop up to 36 short of the end, so the last position is set outright.
    g->setVerticalScrollPosition(g->maxVerticalScrollPosition());
    expectRowsMatchPosition();
    EXPECT_EQ(g->lastIndexInView(), 9999);
    // Two spare rows are allowed. The checks that follow guard this figure: the static counter
    // ties it to real constructions, the set ties it to rows that were shown, and the child count
    // would reveal rows left behind under the list.
    EXPECT_LE(g->renderersCreated(), visible + 2);
    EXPECT_EQ(ContactRow::made, g->renderersCreated());
    EXPECT_EQ(seen.size(), g->renderersCreated()) << "the same rows served every item";
    EXPECT_LT(list->findChildren<ItemRenderer*>().size(), 30);
}

TEST_F(ListTest, RowsInViewFollowChangesOfTheCollectionWithoutNewRows) {
    ArrayCollection items(contacts(50));
    list->setDataProvider(&items);
    DataGroup* g = list->dataGroup();
    g->setVerticalScrollPosition(10 * kRowHeight);
    // Taken after the scroll, as the baseline that no later edit, filter or removal may raise.
    const int made = g->renderersCreated();

    // From index 11 on the items are 11, 12, 13, 14. Removing at 12 leaves 11, 13, 14; inserting
    // at 11 gives New, 11, 13, 14; replacing at 13 then puts Renamed over Contact 13. The length
    // is 50 again.
    items.removeItemAt(12);
    EXPECT_EQ(static_cast<ContactRow*>(g->rendererAt(12))->name(), QStringLiteral("Contact 13"));
    items.addItemAt(QVariantMap{{QStringLiteral("name"), QStringLiteral("New")}}, 11);
    EXPECT_EQ(static_cast<ContactRow*>(g->rendererAt(11))->name(), QStringLiteral("New"));
    EXPECT_EQ(static_cast<ContactRow*>(g->rendererAt(12))->name(), QStringLiteral("Contact 11"));
    items.setItemAt(QVariantMap{{QStringLiteral("name"), QStringLiteral("Renamed")}}, 13);
    EXPECT_EQ(static_cast<ContactRow*>(g->rendererAt(13))->name(), QStringLiteral("Renamed"));
    EXPECT_EQ(g->renderersCreated(), made);

    items.setFilterFunction([](const QVariant& v) { return v.toMap().value(QStringLiteral("name")).toString().endsWith(u'7'); });
    items.refresh();
    EXPECT_EQ(items.length(), 5);  // 7, 17, 27, 37, 47
    g->setVerticalScrollPosition(0);
    EXPECT_EQ(static_cast<ContactRow*>(g->rendererAt(1))->name(), QStringLiteral("Contact 17"));
    EXPECT_EQ(g->rendererAt(5), nullptr);
    items.setFilterFunction({});
    items.refresh();
    g->setVerticalScrollPosition(g->maxVerticalScrollPosition());
    // Removing from the back keeps the indices still to come valid. Ten items remain, so the old
    // scroll position lies past the new end and has to be pulled back.
    for (int i = items.length() - 1; i >= 10; --i) items.removeItemAt(i);
    EXPECT_EQ(g->verticalScrollPosition(), g->maxVerticalScrollPosition()) << "a shrinking list keeps rows in view";
    EXPECT_EQ(g->lastIndexInView(), 9);
    items.removeAll();
    EXPECT_TRUE(g->renderersInView().isEmpty());
    EXPECT_EQ(g->contentHeight(), 0);
    EXPECT_EQ(g->renderersCreated(), made);
}

TEST_F(ListTest, TapSelectsUnlessTheChangingIsRefusedAndSelectionSurvivesRecycling) {
    ArrayCollection items(contacts(100));
    list->setDataProvider(&items);
    DataGroup* g = list->dataGroup();
    bool refuse = true;
    QStringList heard;
    list->addEventListener(IndexChangeEvent::CHANGING, [&](Event& e) {
        auto& c = static_cast<IndexChangeEvent&>(e);
        heard << QStringLiteral("changing %1>%2").arg(c.oldIndex()).arg(c.newIndex());
        if (refuse) c.preventDefault();
    });
    list->addEventListener(IndexChangeEvent::CHANGE, [&](Event&) { heard << QStringLiteral("change"); });

    QTest::mouseClick(g->rendererAt(3), Qt::LeftButton);
    EXPECT_EQ(heard, QStringList{"changing -1>3"});
    EXPECT_EQ(list->selectedIndex(), -1);
    EXPECT_FALSE(g->rendererAt(3)->isSelected());

    refuse = false;
    heard.clear();
    // The old index is still -1 because the refused tap left nothing selected. The listener holds
    // the flag by reference, so the same one now lets the change through.
    QTest::mouseClick(g->rendererAt(3), Qt::LeftButton);
    EXPECT_EQ(heard, (QStringList{"changing -1>3", "change"}));
    EXPECT_EQ(list->selectedIndex(), 3);
    EXPECT_EQ(g->rendererAt(3)->currentState(), QStringLiteral("selectedAndShowsCaret"));
    EXPECT_EQ(list->selectedItem().toMap().value(QStringLiteral("name")).toString(), QStringLiteral("Contact 3"));

    // Scrolled away and back, whichever row now shows item 3 shows it selected, and only it.
    g->setVerticalScrollPosition(50 * kRowHeight);
    // The widget that showed item 3 may serve another item by now. If selection were kept in the
    // widget and not by index, a stale mark would show up here.
    for (ItemRenderer* r : g->renderersInView()) EXPECT_FALSE(r->isSelected());
    g->setVerticalScrollPosition(0);
    for (ItemRenderer* r : g->renderersInView()) EXPECT_EQ(r->isSelected(), r->itemIndex() == 3);

    // A row added above the selection moves it with its item.
    items.addItemAt(QVariantMap{{QStringLiteral("name"), QStringLiteral("Top")}}, 0);
    EXPECT_EQ(list->selectedIndex(), 4);
    EXPECT_TRUE(g->rendererAt(4)->isSelected());
}

// Every tap is an item click, the selected row's too; with several selected rows a tap toggles
// its row, and the selection follows its items as rows come and go.
TEST_F(ListTest, ItemClicksAndSeveralSelectedRows) {
    ArrayCollection items(contacts(10));
    list->setDataProvider(&items);
    DataGroup* g = list->dataGroup();
    QList<int> clicked;
    list->addEventListener(ItemClickEvent::ITEM_CLICK, [&](Event& e) { clicked << static_cast<ItemClickEvent&>(e).index(); });
    QTest::mouseClick(g->rendererAt(2), Qt::LeftButton);
    QTest::mouseClick(g->rendererAt(2), Qt::LeftButton);
    EXPECT_EQ(clicked, (QList<int>{2, 2}));
    EXPECT_EQ(list->selectedIndex(), 2);

    list->setAllowMultipleSelection(true);
    EXPECT_EQ(list->selectedIndices(), QList<int>{2});
    int changes = 0;
    // Added only after the first selection, so the 3 checked below stands for the taps on 5, 0 and
    // 2. The last of these takes row 2 out again.
    list->addEventListener(IndexChangeEvent::CHANGE, [&](Event&) { ++changes; });
    QTest::mouseClick(g->rendererAt(5), Qt::LeftButton);
    QTest::mouseClick(g->rendererAt(0), Qt::LeftButton);
    EXPECT_EQ(list->selectedIndices(), (QList<int>{0, 2, 5}));
    QTest::mouseClick(g->rendererAt(2), Qt::LeftButton);
    EXPECT_EQ(list->selectedIndices(), (QList<int>{0, 5}));
    EXPECT_EQ(changes, 3);
    for (ItemRenderer* r : g->renderersInView()) EXPECT_EQ(r->isSelected(), r->itemIndex() == 0 || r->itemIndex() == 5);

    // The insertion shifts 0 and 5 to 1 and 6. Removing index 1 then drops a selected item from
    // the selection and moves the other from 6 to 5.
    items.addItemAt(QVariantMap{{QStringLiteral("name"), QStringLiteral("Top")}}, 0);
    EXPECT_EQ(list->selectedIndices(), (QList<int>{1, 6}));
    items.removeItemAt(1);
    EXPECT_EQ(list->selectedIndices(), QList<int>{5});
    // Ten items are left, so 40 is out of range and is dropped; the double 3 counts once, and the
    // result comes back sorted.
    list->setSelectedIndices({7, 3, 3, 40});
    EXPECT_EQ(list->selectedIndices(), (QList<int>{3, 7}));
    // The new source still has an index 3, yet the selection is cleared: it belongs to items, not
    // to positions.
    items.setSource(contacts(4));
    EXPECT_TRUE(list->selectedIndices().isEmpty());
}

TEST_F(ListTest, RowsRaiseCommandsOnTheListWithTheirCurrentItem) {
    ArrayCollection items(contacts(200));
    list->setDataProvider(&items);
    DataGroup* g = list->dataGroup();
    QList<int> indexes;
    QStringList names;
    list->addEventListener(QStringLiteral("itemEdit"), [&](Event& e) {
        auto& c = static_cast<ItemClickEvent&>(e);
        indexes << c.index();
        names << c.item().toMap().value(QStringLiteral("name")).toString();
    });
    // Index and data are read from the row at the moment of the call, not stored when the row was
    // made; that keeps the event right after the widget has been reused.
    auto raise = [](ItemRenderer* r) {
        r->owner()->dispatchEvent(ItemClickEvent(QStringLiteral("itemEdit"), r->itemIndex(), r->data(), r));
    };
    ItemRenderer* row = g->rendererAt(2);
    raise(row);
    g->setVerticalScrollPosition(100 * kRowHeight);
    // The same widget now shows another item; its command carries that one.
    ASSERT_TRUE(g->renderersInView().contains(row));
    raise(row);
    EXPECT_EQ(indexes.first(), 2);
    EXPECT_EQ(names.first(), QStringLiteral("Contact 2"));
    // Which item the reused widget receives is up to the data group, so only a lower bound is
    // checked, and the name is compared with the index the event carried.
    EXPECT_GE(indexes.last(), 100);
    EXPECT_EQ(names.last(), QStringLiteral("Contact %1").arg(indexes.last()));
}

TEST_F(ListTest, ScrollerPullsPastTheTopAndSettlesBack) {
    ArrayCollection items(contacts(3));  // shorter than the list
    list->setDataProvider(&items);
    DataGroup* g = list->dataGroup();
    QList<double> positions;
    QObject::connect(g, &Viewport::verticalScrollPositionChanged, [&](double p) { positions << p; });
    // A negative position lies above the top: row 0 is drawn at 0 - (-120) = 120. The recorded
    // positions show that settle() goes back to 0 in a single change.
    list->scroller()->scrollTo(-120);
    EXPECT_EQ(g->rendererAt(0)->geometry().top(), 120) << "the first row rides down with the pull";
    list->scroller()->settle();
    EXPECT_EQ(positions, (QList<double>{-120, 0}));
    EXPECT_EQ(g->maxVerticalScrollPosition(), 0);
}

TEST_F(ListTest, DraggingScrollsTheContentAndIsNotATap) {
    ArrayCollection items(contacts(100));
    list->setDataProvider(&items);
    DataGroup* g = list->dataGroup();
    QStringList heard;
    list->addEventListener(IndexChangeEvent::CHANGING, [&](Event&) { heard << QStringLiteral("changing"); });
    for (const QString& type : {Scroller::TOUCH_INTERACTION_START, Scroller::TOUCH_INTERACTION_END})
        list->scroller()->addEventListener(type, [&heard, type](Event&) { heard << type; });
    ItemRenderer* row = g->rendererAt(7);
    const QPoint start = row->rect().center();
    // The pointer moves up 300 in steps of 20, so the drag has to be recognised from a run of
    // moves. A release taken as a tap would add "changing" to heard and break the exact comparison
    // below.
    QTest::mousePress(row, Qt::LeftButton, {}, start);
    for (int dy = 20; dy <= 300; dy += 20) QTest::mouseMove(row, start - QPoint(0, dy));
    EXPECT_TRUE(list->scroller()->isDragging());
    EXPECT_FALSE(row->isDown()) << "a drag takes the press away from the row";
    QTest::mouseRelease(row, Qt::LeftButton, {}, start - QPoint(0, 300));
    // QScroller moves the content on its own animation frames, in real time.
    EXPECT_TRUE(QTest::qWaitFor([&] { return g->verticalScrollPosition() > 150; }, 3000));
    EXPECT_EQ(heard, (QStringList{"touchInteractionStart", "touchInteractionEnd"}));
    // The wait ends once the position passes 150, when the content may still be moving. Stopping
    // it here ends the motion before items goes out of scope.
    list->scroller()->stopAnimations();
}

TEST_F(ListTest, VariableRowsAreMeasuredWhenTheyComeIntoView) {
    // Rows whose text wraps to a height of its own.
    struct Wrapping : ItemRenderer {
        Label* text = new Label(this);
        Wrapping() {
            text->setMaxDisplayedLines(0);
            auto* l = new VerticalLayout(this);
            l->addWidget(text);
            setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        }
        void dataChanged() override { text->setText(data().toString()); }
        bool hasHeightForWidth() const override { return true; }
        int heightForWidth(int w) const override { return text->heightForWidth(w); }
    };
    QVariantList texts;
    // Every tenth item, from 0 on, is 400 letters with a space after each 8, which gives the
    // wrapping 50 words to break between. Row 0 is therefore tall and row 1 short.
    for (int i = 0; i < 300; ++i) texts << (i % 10 == 0 ? QString(400, u'w').replace(QRegularExpression(QStringLiteral("(w{8})")), QStringLiteral("\\1 ")) : QStringLiteral("short"));
    ArrayCollection items(texts);
    list->dataGroup()->setVariableRowHeight(true);
    list->setItemRenderer([] { return new Wrapping; });
    list->setDataProvider(&items);
    DataGroup* g = list->dataGroup();
    const int shortH = g->rowHeightAt(1);
    const int tallH = g->rowHeightAt(0);
    EXPECT_GT(tallH, 2 * shortH);
    EXPECT_EQ(g->rowTop(1), tallH);
    // Rows stack without gaps or overlaps wherever the list is scrolled.
    for (int y = 0; y < 20000; y += 997) {
        g->setVerticalScrollPosition(y);
        const QList<ItemRenderer*> rows = g->renderersInView();
        // QRect::bottom() is top + height - 1: a row at 0 with height 90 has its bottom at 89, so
        // the next one must start at 90.
        for (int i = 1; i < rows.size(); ++i) ASSERT_EQ(rows[i]->geometry().top(), rows[i - 1]->geometry().bottom() + 1);
    }
    EXPECT_LT(g->renderersCreated(), 40);
}

} // namespace

#include "ListTest.moc"
