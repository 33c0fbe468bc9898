// Where the counters of a trace frame's foot go for the foot's width. The foot keeps the rows of
// the form; each row is a run of groups (a label with its edit and unit) laid left to right.
// A group that does not fit beside the ones before it starts a line of its own, so a narrow
// frame shows its counters on more lines; a group wider than the whole foot breaks between its
// items, and only an item wider than the foot is cut at its edge. No item is ever placed over
// another. Plain arithmetic, no widgets.
#pragma once

#include <QRect>
#include <QSize>
#include <vector>

using TFootGroup = std::vector<QSize>;  // its items, left to right
using TFootRow = std::vector<TFootGroup>;

struct TFootSpacing {
  int marginX = 4;  // left and right of the lines
  int marginY = 2;  // above the first line and below the last
  int itemGap = 3;  // between the items of a group
  int groupGap = 6;
  int lineGap = 2;
};

struct TFootPlan {
  std::vector<QRect> items;  // every item of every group, in the order given
  int height = 0;            // of the whole foot
};

// Each item is centred in its line's height.
TFootPlan PlanFoot(const std::vector<TFootRow>& rows, int width, const TFootSpacing& spacing = {});
