// Where a trace frame's counters go for the foot's width: the form's rows on one line each when
// there is room, a group that does not fit on a line of its own, a group no line can hold broken
// between its items, nothing over anything else.
#include "hoopdesk/trace/footflow.h"

#include <gtest/gtest.h>

#include <algorithm>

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
};

TEST(FootFlow, GroupsGoOnTheLinesTheWidthAllows) {
  const FlowCase cases[] = {
      // Each row on one line: 4 + 145 + 6 + 48 + 6 + 131 = 340 wide.
      {344, {0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1}},
      // One pixel less: "MR:" and its edit and unit start a line of their own.
      {343, {0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2}},
      // A six-frame tile: the time goes under the speed too.
      {230, {0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 3, 3}},
      // Just wide enough for "ST:" and its edit, and for "RT:" to "sec.": no group breaks.
      {4 + 147 + 4, {0, 0, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 4, 4}},
      // Narrower than "ST:" and its edit: every group on a line of its own, and a group wider
      // than the foot broken where its next item would pass the edge.
      {100, {0, 1, 2, 2, 3, 3, 4, 5, 5, 6, 7, 7, 8, 8, 8}},
  };
  std::vector<QSize> sizes;
  for (const TFootRow& row : kRows)
    for (const TFootGroup& group : row) sizes.insert(sizes.end(), group.begin(), group.end());
  for (const FlowCase& c : cases) {
    const TFootPlan plan = PlanFoot(kRows, c.width);
    ASSERT_EQ(plan.items.size(), c.lineOfItem.size()) << c.width;
    // A line is as high as its highest item (an edit 22, a line of labels only 16), 2 apart,
    // below a margin of 2; each item sits in its line's middle.
    std::vector<int> lineHeights(static_cast<std::size_t>(c.lineOfItem.back()) + 1, 0);
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      int& height = lineHeights[static_cast<std::size_t>(c.lineOfItem[i])];
      height = std::max(height, sizes[i].height());
    }
    std::vector<int> lineTops;
    int top = 2;
    for (const int height : lineHeights) {
      lineTops.push_back(top);
      top += height + 2;
    }
    EXPECT_EQ(plan.height, top) << c.width;
    for (std::size_t i = 0; i < plan.items.size(); ++i) {
      const auto line = static_cast<std::size_t>(c.lineOfItem[i]);
      EXPECT_EQ(plan.items[i].top(), lineTops[line] + (lineHeights[line] - sizes[i].height()) / 2)
          << c.width << " item " << i;
    }
  }
}

TEST(FootFlow, ItemsKeepTheirOrderAndGapsAndOnlyAnItemWiderThanTheFootIsCutAtItsEdge) {
  const TFootPlan plan = PlanFoot(kRows, 100);
  // "ST:" at the margin; its edit (4 + 20 + 3 + 122 would pass the foot's 100) on the next
  // line, at the margin too, and cut: no line could hold it.
  EXPECT_EQ(plan.items[0].left(), 4);
  EXPECT_EQ(plan.items[1].left(), 4);
  EXPECT_GT(plan.items[1].right(), 100);
  // The next group starts its own line at the margin; the items of a broken group that fit
  // stay together, 3 apart.
  EXPECT_EQ(plan.items[2].left(), 4);
  EXPECT_EQ(plan.items[4].left(), 4);
  EXPECT_EQ(plan.items[5].left(), 4 + 25 + 3);
  EXPECT_EQ(plan.items[6].left(), 4);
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
