/*
 * Flows rows of item-size groups into lines within a width. A group stays on one line when any
 * line can hold it, and each row starts a new line. Item tops are set only once a line's tallest
 * item is known. The result is the placed rectangles and the total height.
 */
#include "hoopdesk/trace/footflow.h"

#include <algorithm>

namespace {

int GroupWidth(const TFootGroup& group, int itemGap) {
  int width = 0;
  for (const QSize& item : group) width += item.width();
  return width + itemGap * std::max(0, static_cast<int>(group.size()) - 1);
}

}  // namespace

TFootPlan PlanFoot(const std::vector<TFootRow>& rows, int width, const TFootSpacing& spacing) {
  TFootPlan plan;
  int top = spacing.marginY;
  // The items of the line being filled: they are centred once its height is known.
  std::size_t lineStart = 0;
  int lineHeight = 0;
  int x = spacing.marginX;
  // Centres each item of the line vertically: a 10-high item in a 20-high line sits 5 below top.
  const auto endLine = [&] {
    for (std::size_t i = lineStart; i < plan.items.size(); ++i)
      plan.items[i].moveTop(top + (lineHeight - plan.items[i].height()) / 2);
    top += lineHeight + spacing.lineGap;
    lineStart = plan.items.size();
    lineHeight = 0;
    x = spacing.marginX;
  };
  const int right = width - spacing.marginX;
  for (const TFootRow& row : rows) {
    for (const TFootGroup& group : row) {
      const int groupWidth = GroupWidth(group, spacing.itemGap);
      // A group that no line can hold breaks between its items.
      const bool breaks = spacing.marginX + groupWidth > right;
      const bool lineEmpty = plan.items.size() == lineStart;
      if (!lineEmpty && x + spacing.groupGap + groupWidth > right) endLine();
      if (plan.items.size() != lineStart) x += spacing.groupGap;
      for (std::size_t i = 0; i < group.size(); ++i) {
        if (i > 0 && breaks && x + spacing.itemGap + group[i].width() > right) {
          endLine();
        } else if (i > 0) {
          x += spacing.itemGap;
        }
        plan.items.emplace_back(QPoint(x, 0), group[i]);
        x += group[i].width();
        lineHeight = std::max(lineHeight, group[i].height());
      }
    }
    if (plan.items.size() != lineStart) endLine();
  }
  // The last endLine's trailing lineGap is taken back; with no items the height is just both
  // margins.
  plan.height = top - (plan.items.empty() ? 0 : spacing.lineGap) + spacing.marginY;
  return plan;
}
