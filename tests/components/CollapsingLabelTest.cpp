/*
 * Puts a CollapsingLabel above an ordinary label in a real column and checks when it takes up room
 * and which font size it ends at. makeLabel() declares the size of the contactName style in the
 * shared StyleManager first, then builds and shows the column, so the label meets its style on the
 * first layout. The tests set a text, let the layout run and read the size back, since the
 * shrinking is only seen after a layout. TearDown() clears the StyleManager, which outlives a
 * single test.
 */
#include "ComponentTestSupport.h"
#include "components/CollapsingLabel.h"
#include "platform/ui/StyleManager.h"
#include "platform/ui/VerticalLayout.h"

using namespace components_test;

namespace {

const QString kLong = QStringLiteral("Alexandra Montgomery-Fitzwilliam, Accounts Receivable");
const QString kShort = QStringLiteral("Al");

// A name label in a column 300 wide, with an ordinary label under it.
class CollapsingLabelTest : public ::testing::Test {
protected:
    void TearDown() override { platform::StyleManager::instance().clear(); }

    CollapsingLabel* makeLabel(double styleFontSize) {
        // A size of 0 declares nothing, which gives a label without a style size.
        if (styleFontSize > 0)
            platform::StyleManager::instance().setStyle(QStringLiteral(".contactName"), QStringLiteral("fontSize"),
                                                        styleFontSize);
        // A second call deletes the former column together with its labels, so pointers from an
        // earlier call, below included, are dead from here on.
        column = std::make_unique<QWidget>();
        column->resize(300, 400);
        auto* layout = new platform::VerticalLayout(column.get());
        layout->setCrossAlign(platform::BoxLayout::Align::Justify);
        auto* label = new CollapsingLabel;
        label->setStyleName(QStringLiteral("contactName"));
        layout->addWidget(label);
        below = new platform::Label(QStringLiteral("below"));
        layout->addWidget(below);
        column->show();
        platform::Clock::settle();
        return label;
    }
    static double fontSize(const CollapsingLabel* label) { return label->getStyle(QStringLiteral("fontSize")).toDouble(); }
    static void layOut(QWidget* w) {
        w->layout()->activate();
        platform::Clock::settle();
    }

    std::unique_ptr<QWidget> column;
    platform::Label* below = nullptr;
};

TEST_F(CollapsingLabelTest, TakesNoRoomUntilItHasAText) {
    CollapsingLabel* label = makeLabel(30);
    EXPECT_FALSE(label->isVisibleTo(column.get()));
    EXPECT_FALSE(label->includeInLayout());
    EXPECT_EQ(below->y(), 0) << "the next label sits at the top";

    label->setText(kShort);
    layOut(column.get());
    EXPECT_TRUE(label->isVisibleTo(column.get()));
    EXPECT_TRUE(label->includeInLayout());
    EXPECT_EQ(label->toolTip(), kShort);
    EXPECT_GT(below->y(), 0);

    for (const QString& none : {QString(), QStringLiteral("")}) {
        label->setText(none);
        layOut(column.get());
        EXPECT_FALSE(label->isVisibleTo(column.get()));
        EXPECT_FALSE(label->includeInLayout());
        EXPECT_EQ(below->y(), 0);
    }
}

TEST_F(CollapsingLabelTest, ACutOffTextShrinksOnceTo75PercentWithinMinimumAndStyleSize) {
    // style size -> size shown for a text that does not fit; never above the style's own size.
    const std::pair<double, double> table[] = {{30, 22.5}, {20, 18}, {16, 16}, {18, 18}};
    // Worked through with 75 percent and a minimum of 18: 30 gives 22.5; 20 gives 15, raised to
    // 18; 16 gives 12, raised to 18 but held at the style's own 16; 18 gives 13.5, raised to 18.
    for (const auto& [style, shrunk] : table) {
        SCOPED_TRACE(style);
        CollapsingLabel* label = makeLabel(style);
        EXPECT_EQ(label->styleFontSize(), style);
        label->setText(kLong);
        layOut(column.get());
        EXPECT_EQ(fontSize(label), shrunk);
        // Still cut off at the smaller size: it stays there, it does not shrink again.
        ASSERT_TRUE(label->isTruncated());
        // A new width gives the label a reason to measure again. A second cut from 22.5 would give
        // 16.875, raised to 18, and so would show.
        label->resize(label->width() - 1, label->height());
        layOut(column.get());
        EXPECT_EQ(fontSize(label), shrunk);
    }
}

TEST_F(CollapsingLabelTest, ANewTextStartsAgainFromTheStyleSize) {
    CollapsingLabel* label = makeLabel(30);
    label->setText(kLong);
    layOut(column.get());
    ASSERT_EQ(fontSize(label), 22.5);

    label->setText(kShort);
    // Read before any layout, so the restoring cannot be put down to one.
    EXPECT_EQ(fontSize(label), 30) << "restored as the text is set";
    layOut(column.get());
    EXPECT_EQ(fontSize(label), 30) << "a text that fits keeps the style size";

    label->setText(kLong + QStringLiteral(" and more"));
    layOut(column.get());
    EXPECT_EQ(fontSize(label), 22.5);
}

TEST_F(CollapsingLabelTest, WithoutAStyleDeclarationOrWithReductionOffTheSizeNeverChanges) {
    CollapsingLabel* undeclared = makeLabel(0);
    const double before = fontSize(undeclared);
    undeclared->setText(kLong);
    layOut(column.get());
    EXPECT_TRUE(undeclared->isTruncated());
    EXPECT_EQ(fontSize(undeclared), before);
    EXPECT_EQ(undeclared->styleFontSize(), 0);

    // Both labels carry the contactName style, so the checks on the undeclared one have to come
    // before this.
    platform::StyleManager::instance().setStyle(QStringLiteral(".contactName"), QStringLiteral("fontSize"), 30);
    // This label is in no layout, hence the size given by hand below.
    auto* fixed = new CollapsingLabel(column.get());
    fixed->setAllowReduceFontSize(false);
    fixed->setStyleName(QStringLiteral("contactName"));
    fixed->setText(kLong);
    fixed->resize(300, 60);
    fixed->show();
    platform::Clock::settle();
    EXPECT_TRUE(fixed->isTruncated());
    EXPECT_EQ(fontSize(fixed), 30);
}

} // namespace
