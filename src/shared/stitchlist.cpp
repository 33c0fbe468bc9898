/*
 * Keeps TStitch's designs in one vector and their display order as a vector of indices, together
 * with the selected index and the layout zoom. Adding appends to both vectors. Removal renumbers
 * the order entries above the removed index, so each index stays listed once. Layout coordinates
 * are 96-dpi pixels at zoom 100, and the zoom is applied to shown rectangles and screen moves only
 * when it is below 100. MergeItems walks the display order and joins all designs into one, moving
 * each into the first design's 0.1 mm frame.
 */
#include "shared/stitchlist.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

#include "shared/common.h"
#include "shared/intmath.h"

namespace {

// A layout length in 96-dpi pixels as 0.1 mm.
std::int64_t ToTenthMm(std::int32_t pixels) { return static_cast<std::int64_t>(pixels) * 254 / 96; }

TRect Union(const TRect& a, const TRect& b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

// Half-open: points on the right and bottom edges lie outside.
bool Contains(const TRect& r, int x, int y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

}  // namespace

int TStitch::AddFile(const std::string& path, const TColorInfo& palette, int x, int y,
                     std::stop_token stop) {
  TStitchItem design;
  // The file is loaded into a local first, so a failed or stopped load leaves the list as it was.
  if (!design.Load(path, palette, std::move(stop))) return -1;
  design.Offset = {x, y};
  design.FileName = path;
  designs_.push_back(std::move(design));
  const int index = GetCount() - 1;
  order_.push_back(index);
  // Unlike AddItem, a loaded file becomes the selection.
  selected_ = index;
  return index;
}

int TStitch::AddItem(const TStitchItem& design) {
  designs_.push_back(design);
  const int index = GetCount() - 1;
  order_.push_back(index);
  return index;
}

TStitchItem* TStitch::GetItem(int i) {
  return Valid(i) ? &designs_[static_cast<std::size_t>(i)] : nullptr;
}

const TStitchItem* TStitch::GetItem(int i) const {
  return Valid(i) ? &designs_[static_cast<std::size_t>(i)] : nullptr;
}

void TStitch::FitToArea(int width, int height) {
  const TRect u = GetUnionRect();
  const std::int64_t uw = static_cast<std::int64_t>(u.right) - u.left;
  const std::int64_t uh = static_cast<std::int64_t>(u.bottom) - u.top;
  std::int64_t w = width, h = height;
  if (fit_ != 0) {
    // Taking the smaller of the two axis zooms keeps both sides inside the area.
    zoom_ = std::min(FitZoom(w, uw), FitZoom(h, uh));
    // The area is turned into unzoomed layout pixels so the centring below works in the designs'
    // own units: width 400 at zoom 50 becomes 800. Zoom 0 makes the area 0.
    w = zoom_ > 0 ? w * 100 / zoom_ : 0;
    h = zoom_ > 0 ? h * 100 / zoom_ : 0;
  } else {
    zoom_ = 100;
  }
  // This shift centres the union: an area of 800 and a union spanning 100..300 give (800 - 200) /
  // 2 - 100 = 200, which moves the union to 300..500.
  const std::int32_t dx = intmath::Wrap((w - uw) / 2 - u.left);
  const std::int32_t dy = intmath::Wrap((h - uh) / 2 - u.top);
  for (TStitchItem& d : designs_)
    d.Offset = {intmath::Add(d.Offset.x, dx), intmath::Add(d.Offset.y, dy)};
}

void TStitch::Refit(int width, int height) {
  if (fit_ != 0) FitToArea(width, height);
}

TRect TStitch::GetUnionRect() const {
  if (designs_.empty()) return {};
  TRect u = designs_.front().GetViewRect();
  // Starting from the front rectangle rather than an empty one keeps (0, 0) out of the union.
  for (const TStitchItem& d : designs_) u = Union(u, d.GetViewRect());
  return u;
}

void TStitch::MoveOrder(int from, int to) {
  const int n = static_cast<int>(order_.size());
  if (from < 0 || from >= n || to < 0 || to >= n || from == to) return;
  const auto first = order_.begin();
  // Moves the entry at from to to and shifts those between: [a, b, c, d] becomes [a, c, d, b] for
  // from 1, to 3, and [a, d, b, c] for from 3, to 1.
  if (from < to)
    std::rotate(first + from, first + from + 1, first + to + 1);
  else
    std::rotate(first + to, first + from, first + from + 1);
}

int TStitch::FindOrder(int i) const {
  const auto it = std::find(order_.begin(), order_.end(), i);
  return it == order_.end() ? -1 : static_cast<int>(it - order_.begin());
}

int TStitch::GetOrderAt(int position) const {
  if (position < 0 || position >= static_cast<int>(order_.size())) return -1;
  return order_[static_cast<std::size_t>(position)];
}

int TStitch::HitTest(int x, int y) const {
  // The selected design is tried first, so a press inside overlapping designs keeps grabbing it.
  if (Valid(selected_) &&
      Contains(designs_[static_cast<std::size_t>(selected_)].GetViewRect(), x, y))
    return selected_;
  for (int i = 0; i < GetCount(); ++i)
    if (Contains(designs_[static_cast<std::size_t>(i)].GetViewRect(), x, y)) return i;
  return -1;
}

void TStitch::SetSelected(int i) {
  if (i < 0)
    selected_ = -1;
  else if (i < GetCount())
    selected_ = i;
}

bool TStitch::GetSelectedRect(TRect& out) const {
  if (!Valid(selected_)) return false;
  out = designs_[static_cast<std::size_t>(selected_)].GetViewRect();
  // Only zooms below 100 are applied, as in the drawing, which never enlarges.
  if (zoom_ < 100) ZoomRect(out, zoom_);
  return true;
}

void TStitch::MoveItem(int i, int dx, int dy) {
  if (!Valid(i)) return;
  // The screen distance is turned back into layout pixels, for zooms below 100 only, matching
  // GetSelectedRect.
  if (zoom_ < 100) {
    const TPoint d = UnzoomPoint(zoom_, dx, dy);
    dx = d.x;
    dy = d.y;
  }
  TPoint& offset = designs_[static_cast<std::size_t>(i)].Offset;
  offset = {intmath::Add(offset.x, dx), intmath::Add(offset.y, dy)};
}

void TStitch::RemoveIndex(int i) {
  // There is no range check here, so callers must check the index first. Order entries above i
  // drop by one to name the same designs: [2, 0, 3, 1] without 1 becomes [1, 0, 2].
  designs_.erase(designs_.begin() + i);
  std::erase(order_, i);
  for (int& entry : order_)
    if (entry > i) --entry;
}

void TStitch::Delete(int i) {
  if (!Valid(i)) return;
  RemoveIndex(i);
  selected_ = -1;
}

void TStitch::EraseItem(int i) {
  if (!Valid(i)) return;
  RemoveIndex(i);
  if (selected_ == i)
    selected_ = -1;
  else if (selected_ > i)
    --selected_;
}

void TStitch::Clear() {
  designs_.clear();
  order_.clear();
  selected_ = -1;
}

void TStitch::MergeItems(TStitchItem& out) const {
  out.clear();
  out.Origin = {};
  out.Offset = {};
  out.Points.push_back({sfStart, 0, 0});
  TRect raw, view;
  TPoint base, last;
  int changes = 0;  // colour changes in out so far
  for (std::size_t k = 0; k < order_.size(); ++k) {
    const TStitchItem& d = designs_[static_cast<std::size_t>(order_[k])];
    // Where d lies against the first design, in 0.1 mm.
    const TPoint place{intmath::Wrap(ToTenthMm(d.Offset.x) - d.Origin.x),
                       intmath::Wrap(ToTenthMm(d.Offset.y) - d.Origin.y)};
    // Shift that carries d's records into the first design's coordinates; it stays zero for the
    // first design.
    TPoint shift;
    bool continuesBlock = false;
    if (k == 0) {
      // The first design gives the merged design its origin and layout offset, and its place is
      // the reference for every later shift.
      out.Origin = d.Origin;
      out.Offset = d.Offset;
      base = place;
      raw = d.GetRawRect();
      view = d.GetViewRect();
    } else {
      shift = {intmath::Wrap(static_cast<std::int64_t>(place.x) - base.x),
               intmath::Wrap(static_cast<std::int64_t>(place.y) - base.y)};
      // Raw rectangles are in record coordinates and must be shifted; view rectangles are already
      // in the common layout and are united unchanged.
      raw = Union(raw, intmath::Moved(d.GetRawRect(), shift.x, shift.y));
      view = Union(view, d.GetViewRect());
      // Before travelling to the next design, a cut is added unless FindCutFunctionFromLast finds
      // one. A colour change follows unless d starts in the colour the previous design ended with.
      if (!out.FindCutFunctionFromLast()) out.Points.push_back({sfCut, last.x, last.y});
      const TStitchItem& previous = designs_[static_cast<std::size_t>(order_[k - 1])];
      continuesBlock = !d.Colors.empty() && !previous.Colors.empty() &&
                       d.Colors.front().Color == previous.Colors.back().Color;
      if (!continuesBlock) {
        out.Points.push_back({sfColorChange, last.x, last.y});
        ++changes;
      }
      const TPoint start = d.GetStartPos();
      // Travels from the last written record to d's shifted start.
      out.JumpRun(last, {intmath::Add(start.x, shift.x), intmath::Add(start.y, shift.y)});
    }
    // d's block j is used from d's j-th colour change on, which here is the slot below.
    const int firstSlot = changes;
    for (const TEmbPoint& p : d.Points) {
      // Each design's own start and end records are dropped; the merged design has one of each.
      if (p.Func == sfStart || p.Func == sfEnd) continue;
      last = {intmath::Add(p.X, shift.x), intmath::Add(p.Y, shift.y)};
      out.Points.push_back({p.Func, last.x, last.y});
      if (p.Func == sfColorChange) ++changes;
    }
    // One block per colour change so far and one before the first: the count kept above,
    // rather than a pass over every merged record for each design.
    out.Colors.resize(static_cast<std::size_t>(changes) + 1);
    // A design with more blocks than colour changes brings blocks nothing uses: they are
    // left out rather than written past the merged design's blocks.
    for (std::size_t j = continuesBlock ? 1 : 0; j < d.Colors.size(); ++j) {
      // Example: the first design has 2 colour changes and so fills slots 0 to 2. A second design
      // in a new colour adds a change, so its blocks fill slots 3 onwards. A second design in the
      // same colour adds none: its block 0 shares slot 2, which keeps the earlier block, and its
      // block 1 goes to slot 3.
      const std::size_t slot = static_cast<std::size_t>(firstSlot) + j;
      if (slot >= out.Colors.size()) break;
      const TEmbColor& c = d.Colors[j];
      out.Colors[slot] = TEmbColor{0, c.Index, c.Color, c.Name};
    }
  }
  out.Points.push_back({sfEnd, 0, 0});
  out.SetRawRect(raw);
  // The united layout rectangle is made relative to the first design's offset, which the merged
  // design took over.
  out.SetViewRect(intmath::Moved(view, intmath::Wrap(-static_cast<std::int64_t>(out.Offset.x)),
                                 intmath::Wrap(-static_cast<std::int64_t>(out.Offset.y))));
}
