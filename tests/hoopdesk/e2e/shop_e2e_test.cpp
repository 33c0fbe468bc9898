// A shop of sixteen machines with the real hoopdesk on a virtual X server, the real PelService
// and sixteen simulated machines that one discovery agent announces: all at once, and in a
// second run a few per timer tick. Every machine connects. On the Send tab, as the program laid
// it out, the operator clicks the machine scroll bar until the sixteenth panel shows and presses
// its send button: machine 16 receives the design handed over for it, and no other machine
// receives anything. Then the six machines in view sew and the Trace tab shows their six frames,
// each foot's counters whole and apart.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QRect>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "hoopdesk/e2e/e2ekit.h"

namespace {

using namespace std::chrono_literals;
using namespace e2e;

constexpr int kMachines = 16;
constexpr int kSlots = 6;
constexpr int kHandedOver = 1;

// Machines say they are there every second (the server drops a line silent for 6 s) and sew
// only when the test ticks them.
const sim::TLineTiming kLive{1000ms, std::chrono::hours(1)};

bool Is(const QImage& image, int x, int y, QRgb rgb) {
  return image.valid(x, y) && (image.pixel(x, y) & 0xFFFFFF) == (rgb & 0xFFFFFF);
}

// The machine pictures of the Send tab: 64 x 64 on pale yellow while the machine is online.
// Their top-left corners, top to bottom, found by their background.
std::vector<QPoint> MachinePictures(const QImage& image) {
  constexpr QRgb kOnline = qRgb(255, 255, 170);
  std::vector<QPoint> found;
  for (int y = 0; y + 63 < image.height(); ++y)
    for (int x = image.width() / 2; x + 63 < image.width(); ++x) {
      if (!Is(image, x, y, kOnline) || Is(image, x - 1, y, kOnline) || Is(image, x, y - 1, kOnline))
        continue;
      if (Is(image, x + 63, y, kOnline) && Is(image, x, y + 63, kOnline) &&
          !Is(image, x + 64, y, kOnline) && !Is(image, x, y + 64, kOnline))
        found.emplace_back(x, y);
    }
  return found;
}

// Where a slot's controls are, from its machine picture: the send button left of it, the panel
// picture left of that, the machine scroll bar right of the pictures.
struct TSlotSpots {
  QPoint sendButton;
  QPoint queueEnd;  // a point of the first queued design's grey frame, at the panel's right end
};
TSlotSpots SlotSpots(QPoint picture) {
  const int column = picture.x() - 49;  // the send button's left, 4 right of the panel picture
  return {{column + 18, picture.y() + 22}, {column - 4 - 69, picture.y() + 4}};
}

// The headers of the trace frames: bars of the highlight colour at least 150 pixels long, left
// of the panels; one rectangle each, 16 high.
std::vector<QRect> FrameHeaders(const QImage& image, int right) {
  const auto highlight = [&](int x, int y) {
    const QColor c = image.pixelColor(x, y);
    return c.blue() > 150 && c.red() < 100 && c.green() > 100 && c.green() < 180;
  };
  std::vector<QRect> headers;
  for (int y = 1; y < image.height(); ++y)
    for (int x = 0; x < right; ++x) {
      if (!highlight(x, y) || highlight(x, y - 1) || (x > 0 && highlight(x - 1, y))) continue;
      int end = x;
      while (end + 1 < right && highlight(end + 1, y)) ++end;
      if (end - x + 1 >= 150) headers.emplace_back(x, y, end - x + 1, 16);
      x = end;
    }
  return headers;
}

// A design of `stitches` stitches in a star between the radii 40 and 100 (0.1 mm).
bool WriteStar(const std::filesystem::path& path, int stitches) {
  TStitchItem d;
  d.Points.push_back({sfStart, 0, 0});
  for (int s = 0; s < stitches; ++s) {
    const double a = 6.2831853 * s / 72;
    const int r = s % 2 == 0 ? 100 : 40;  // moves short enough to stay single records
    d.Points.push_back(
        {sfStitch, static_cast<int>(r * std::cos(a)), static_cast<int>(r * std::sin(a))});
  }
  d.Points.push_back({sfEnd, 0, 0});
  d.SetColorCount();
  d.Title = "star";
  return TStitchFormatMarlow::Save(path.string(), d, nullptr);
}

bool Dark(const QImage& image, int x, int y) {
  const QColor c = image.pixelColor(x, y);
  return c.red() < 96 && c.green() < 96 && c.blue() < 96;
}

// The read-only edits of a trace frame's foot as the screen shows them: the white insides of
// their frames, each a region of white pixels closed all round that is 14 to 30 pixels high
// (the foot's own white background reaches the edges of `area`). What one control drew over
// another would cut such a region short or split it.
std::vector<QRect> EditBoxes(const QImage& image, const QRect& area) {
  std::vector<QRect> boxes;
  std::vector<bool> seen(static_cast<std::size_t>(area.width() * area.height()), false);
  const auto index = [&](QPoint p) {
    return static_cast<std::size_t>((p.y() - area.top()) * area.width() + (p.x() - area.left()));
  };
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      if (seen[index({x, y})] || !Is(image, x, y, 0xFFFFFF)) continue;
      QRect bounds(x, y, 1, 1);
      bool open = false;  // reaches the edge of the area
      std::vector<QPoint> stack = {{x, y}};
      seen[index({x, y})] = true;
      while (!stack.empty()) {
        const QPoint p = stack.back();
        stack.pop_back();
        bounds = bounds.united(QRect(p, QSize(1, 1)));
        for (const QPoint step : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
          const QPoint next = p + step;
          if (!area.contains(next)) {
            open = true;
            continue;
          }
          if (seen[index(next)] || !Is(image, next.x(), next.y(), 0xFFFFFF)) continue;
          seen[index(next)] = true;
          stack.push_back(next);
        }
      }
      if (!open && bounds.height() >= 14 && bounds.height() <= 30 && bounds.width() >= 8)
        boxes.push_back(bounds);
    }
  return boxes;
}

// What is wrong with the foot of the trace frame under `header` that ends at `frameBottom`: its
// six counters show as six edits, apart, each as wide as the form makes it at least, inside
// the frame, the stitch count whole. Empty when nothing is.
std::string FootFault(const QImage& image, const QRect& header, int frameBottom) {
  // The picture's border is the last row dark across the frame.
  int pictureBottom = -1;
  for (int y = header.bottom() + 1; y < frameBottom; ++y) {
    int dark = 0;
    for (int x = header.left(); x <= header.right(); ++x) dark += Dark(image, x, y) ? 1 : 0;
    if (dark * 10 >= header.width() * 9) pictureBottom = y;
  }
  if (pictureBottom < 0) return "no picture";
  const QRect foot(header.left(), pictureBottom + 1, header.width(),
                   frameBottom - pictureBottom - 1);
  std::vector<QRect> boxes = EditBoxes(image, foot);
  std::sort(boxes.begin(), boxes.end(), [](const QRect& a, const QRect& b) {
    return std::abs(a.top() - b.top()) > 4 ? a.top() < b.top() : a.left() < b.left();
  });
  // Under the foot, the status bar's two panels.
  int statusTop = 0;
  for (const QRect& box : boxes) statusTop = std::max(statusTop, box.top());
  const auto status = std::stable_partition(
      boxes.begin(), boxes.end(), [&](const QRect& box) { return box.top() < statusTop - 4; });
  if (boxes.end() - status != 2) return "no status bar of two panels under the foot";
  boxes.erase(status, boxes.end());
  if (boxes.size() != 6) return std::to_string(boxes.size()) + " edits in the foot";
  // The form's widths: stitches, needle, memory, speed, minutes, seconds; inside their frames.
  const int formWidths[] = {122, 20, 50, 40, 35, 20};
  for (std::size_t k = 0; k < boxes.size(); ++k) {
    if (boxes[k].width() + 4 < formWidths[k])
      return "edit " + std::to_string(k) + " is " + std::to_string(boxes[k].width()) + " wide";
    if (boxes[k].right() > header.right()) return "edit " + std::to_string(k) + " is cut";
  }
  // The stitch count ends short of its edit's right edge.
  const QRect stitches = boxes[0];
  int lastDark = stitches.left();
  for (int y = stitches.top(); y <= stitches.bottom(); ++y)
    for (int x = stitches.left(); x <= stitches.right(); ++x)
      if (Dark(image, x, y)) lastDark = std::max(lastDark, x);
  if (lastDark >= stitches.right() - 1) return "the stitch count is cut";
  if (lastDark < stitches.left() + 40) return "no stitch count";
  return {};
}

// The faults of the six frames' feet, one line each; empty when there are six frames and none
// is wrong.
std::string TraceFault(const QImage& image) {
  const std::vector<QRect> headers = FrameHeaders(image, 705);
  if (headers.size() != 6) return std::to_string(headers.size()) + " frames";
  const int cellHeight = headers[3].top() - headers[0].top();
  std::string faults;
  for (std::size_t k = 0; k < headers.size(); ++k)
    if (const std::string fault = FootFault(image, headers[k], headers[k].top() + cellHeight - 1);
        !fault.empty())
      faults += "frame " + std::to_string(k + 1) + ": " + fault + "\n";
  return faults;
}

class ShopEndToEnd : public Program {
 protected:
  void SetUp() override {
    Program::SetUp();
    if (IsSkipped()) return;
    std::filesystem::create_directories(shots);
    for (int k = 0; k < kMachines; ++k)
      machines.push_back(std::make_unique<sim::TSimTcpMachine>(TTwoMachines::TcpConfig(), kLive));
  }

  // The agent announcing machine k as SIM-(k+1), `gap` between its answers.
  std::unique_ptr<sim::TSimSlpAgent> Announce(std::chrono::milliseconds gap) {
    std::vector<std::string> urls;
    for (int k = 0; k < kMachines; ++k) {
      char mac[24];
      std::snprintf(mac, sizeof mac, "02:00:00:00:00:%02X", k + 1);
      urls.push_back(sim::MachineUrl("127.0.0.1", machines[static_cast<std::size_t>(k)]->Port(),
                                     "SIM-" + std::to_string(k + 1), mac));
    }
    return AnnounceMachines(urls, gap);
  }

  ::testing::AssertionResult HandedOver(const std::string& argument) {
    const int code = FinishChild(Spawn({HOOPDESK_PATH, argument}, errors), 20s);
    if (code != kHandedOver) return ::testing::AssertionFailure() << "exit code " << code;
    if (!WaitUntil([&] { return !std::filesystem::exists(param); }, 10s))
      return ::testing::AssertionFailure() << "the hand-over was not taken";
    return ::testing::AssertionSuccess();
  }

  bool Click(QPoint at) {
    return XdoTool(
        {"mousemove", std::to_string(at.x()), std::to_string(at.y()), "click", "1", "sleep", "0.3"},
        errors);
  }

  QImage Shot(const std::string& name) { return Grab(shots + "/" + name + ".png", errors); }

  // The six machine pictures of the Send tab, once they all show online.
  std::vector<QPoint> SendTabPictures(const std::string& shot) {
    std::vector<QPoint> pictures;
    GrabUntil(
        shots + "/" + shot + ".png", errors,
        [&](const QImage& image) {
          pictures = MachinePictures(image);
          return pictures.size() == kSlots;
        },
        20s);
    return pictures;
  }

  // Machine k has received nothing at all.
  bool ReceivedNothing(int k) {
    return machines[static_cast<std::size_t>(k)]->Get<bool>(
        [](sim::TSimMachine& m) { return m.FramesReceived() == 0 && m.Header().fileName.empty(); });
  }

  // Machine k has received a whole design.
  bool Received(int k, std::chrono::milliseconds limit) {
    return machines[static_cast<std::size_t>(k)]->WaitFor(
        [](sim::TSimMachine& m) { return m.TransferComplete(); }, limit);
  }

  void RunTheShop(std::chrono::milliseconds gap, const std::string& run);

  std::vector<std::unique_ptr<sim::TSimTcpMachine>> machines;
  const std::string shots = PELLORA_SCREENSHOT_DIR;
};

void ShopEndToEnd::RunTheShop(std::chrono::milliseconds gap, const std::string& run) {
  const auto agent = Announce(gap);
  ASSERT_TRUE(agent->Ok());
  const std::filesystem::path star = world.root() / "star.10o";
  ASSERT_TRUE(WriteStar(star, 3804));

  ASSERT_TRUE(StartRunning());
  std::unique_ptr<rpc::PelSrvClient> server = world.Attach(30s);
  ASSERT_NE(server, nullptr) << "hoopdesk did not start PelService";
  ASSERT_TRUE(MachinesOnline(*server, kMachines, 60s));

  // The design handed over for machine 16; the hand-over brings up the Send tab.
  ASSERT_TRUE(HandedOver(star.string() + "/16"));
  std::vector<QPoint> pictures = SendTabPictures("send-tab-16-machines-start" + run);
  ASSERT_EQ(pictures.size(), static_cast<std::size_t>(kSlots)) << "the Send tab shows no panels";
  const QPoint lastPicture = pictures.back();
  // The machine scroll bar runs beside the pictures, from the first one's top down past the
  // last one's foot; a click in it below its thumb turns a page of machines.
  const QPoint barLow(lastPicture.x() + 64 + 6 + 7, lastPicture.y() + 64);

  // Clicked until the last slot shows machine 16: the one machine with a queued design, its
  // thumbnail framed in grey at the panel's right end.
  const QPoint queueEnd = SlotSpots(lastPicture).queueEnd;
  QImage image;
  bool shows = false;
  for (int click = 0; click < 8 && !shows; ++click) {
    ASSERT_TRUE(Click(barLow));
    image = GrabUntil(
        shots + "/send-tab-16-machines-end" + run + ".png", errors,
        [&](const QImage& i) { return !MachinePictures(i).empty(); }, 10s);
    shows = Is(image, queueEnd.x(), queueEnd.y(), 0x808080);
  }
  ASSERT_TRUE(shows) << "the scroll bar did not bring machine 16 into view";
  ASSERT_EQ(MachinePictures(image).size(), static_cast<std::size_t>(kSlots));

  ASSERT_TRUE(Click(SlotSpots(lastPicture).sendButton));
  ASSERT_TRUE(Received(kMachines - 1, 20s)) << "machine 16 received no design";
  EXPECT_EQ(machines.back()->Get<std::string>([](sim::TSimMachine& m) { return m.Header().title; }),
            "star");
  std::this_thread::sleep_for(1s);
  for (int k = 0; k < kMachines - 1; ++k) EXPECT_TRUE(ReceivedNothing(k)) << "machine " << k + 1;

  // The other five machines in view get a design each the same way, and all six sew it.
  for (int k = 0; k < kSlots - 1; ++k) {
    ASSERT_TRUE(HandedOver(star.string() + "/" + std::to_string(kMachines - kSlots + 1 + k)));
    ASSERT_TRUE(Click(SlotSpots(pictures[static_cast<std::size_t>(k)]).sendButton));
    ASSERT_TRUE(Received(kMachines - kSlots + k, 20s)) << "machine " << kMachines - kSlots + 1 + k;
  }
  for (int k = 0; k < kMachines - kSlots; ++k)
    EXPECT_TRUE(ReceivedNothing(k)) << "machine " << k + 1;
  for (int k = kMachines - kSlots; k < kMachines; ++k) {
    sim::TSimTcpMachine& machine = *machines[static_cast<std::size_t>(k)];
    // The server asks the machine which design it holds: the trace frame shows it from then on.
    ASSERT_TRUE(machine.WaitFor([](sim::TSimMachine& m) { return !m.HeldName().empty(); }, 10s));
    machine.Call([](sim::TSimMachine& m) {
      m.StartSewing();
      while (m.Tick()) {
      }
    });
  }

  // The Trace tab of the docked windows, left of the panels.
  ASSERT_TRUE(Click(QPoint(93, 32)));
  std::string fault = "no screenshot";
  const QImage trace = GrabUntil(
      shots + "/trace-six-frames" + run + ".png", errors,
      [&](const QImage& i) {
        fault = TraceFault(i);
        return fault.empty();
      },
      20s);
  EXPECT_FALSE(trace.isNull()) << fault;
}

TEST_F(ShopEndToEnd, SixteenMachinesAnnouncedAtOnce) { RunTheShop(0ms, ""); }

TEST_F(ShopEndToEnd, SixteenMachinesAFewPerTick) { RunTheShop(100ms, "-few-per-tick"); }

}  // namespace
