// Where a trace frame's counters go for the foot's width: the form's rows on one line each when
// there is room, a group that does not fit on a line of its own, nothing over anything else.
#include "hoopdesk/trace/footflow.h"

#include <gtest/gtest.h>

namespace {

// The form's two rows: "ST:" [122], "NN:" [20], "MR:" [50] "stitches"; "RS:" [40] "/ min",
// "RT:" [35] "min." [20] "sec.", with labels 16 high and edits 22.
const std::vector<TFootRow> kRows = {
    {{{20, 16}, {122, 22}}, {{25, 16}, {20, 22}}, {{25, 16}, {50, 22}, {50, 16}}},
    {{{22, 16}, {40, 22}, {35, 16}}, {{22, 16}, {35, 22}, {30, 16}, {20, 22}, {28, 16}}},
};

struct FlowCase {
  int width;
  std::vector<int> lineOfItem;  // for each item, the line it is on (0 = top)
  int height;
};

TEST(FootFlow, GroupsGoOnTheLinesTheWidthAllows) {
  const FlowCase cases[] = {
      // Each row on one line: 4 + 145 + 6 + 48 + 6 + 131 = 340 wide.
      {344, {0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1}, 2 + 22 + 2 + 22 + 2},
      // One pixel less: "MR:" and its edit and unit start a line of their own.
      {343, {0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2}, 2 + 3 * 22 + 2 * 2 + 2},
      // A six-frame tile: the time goes under the speed too.
      {230, {0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 3, 3}, 2 + 4 * 22 + 3 * 2 + 2},
      // Narrower than "ST:" and its edit: every group on a line of its own.
      {100, {0, 0, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 4, 4}, 2 + 5 * 22 + 4 * 2 + 2},
  };
  for (const FlowCase& c : cases) {
    const TFootPlan plan = PlanFoot(kRows, c.width);
    ASSERT_EQ(plan.items.size(), c.lineOfItem.size()) << c.width;
    EXPECT_EQ(plan.height, c.height) << c.width;
    for (std::size_t i = 0; i < plan.items.size(); ++i) {
      const int line = c.lineOfItem[i];
      // Each line is 22 high, 2 apart, below a margin of 2; a label 16 high sits in its middle.
      const int lineTop = 2 + line * 24;
      EXPECT_EQ(plan.items[i].top(), lineTop + (22 - plan.items[i].height()) / 2)
          << c.width << " item " << i;
    }
  }
}

TEST(FootFlow, ItemsKeepTheirOrderAndGapsAndAGroupWiderThanTheFootIsCutAtItsEdge) {
  const TFootPlan plan = PlanFoot(kRows, 100);
  // "ST:" at the margin, its edit 3 further: 4 + 20 + 3 + 122 ends past the foot's 100.
  EXPECT_EQ(plan.items[0].left(), 4);
  EXPECT_EQ(plan.items[1].left(), 27);
  EXPECT_GT(plan.items[1].right(), 100);
  // The next group starts its own line at the margin.
  EXPECT_EQ(plan.items[2].left(), 4);
}

TEST(FootFlow, NoItemIsEverPlacedOverAnother) {
  for (int width = 0; width <= 700; ++width) {
    const TFootPlan plan = PlanFoot(kRows, width);
    for (std::size_t i = 0; i < plan.items.size(); ++i)
      for (std::size_t j = i + 1; j < plan.items.size(); ++j)
        ASSERT_FALSE(plan.items[i].intersects(plan.items[j]))
            << "width " << width << ": items " << i << " and " << j;
  }
}

}  // namespace
