/*
 * Turns the trace counts into the texts the frame shows. Every calculation is done in 64 bits and
 * clamped into 32 bits before it is printed, so a wide count cannot wrap around.
 */
#include "hoopdesk/trace/tracecounters.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <limits>

#include "shared/frmmarlow.h"

namespace {

template <typename... Args>
std::string Format(const char* format, Args... args) {
  char text[64];
  // A negative snprintf result gives an empty text, and a text longer than 63 characters is cut at
  // 63.
  const int n = std::snprintf(text, sizeof text, format, args...);
  return std::string(text, static_cast<std::size_t>(std::clamp(n, 0, int{sizeof text} - 1)));
}

std::int32_t ClampToInt32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// As many 8s as v has figures.
std::string Eights(std::int64_t v) { return std::string(std::to_string(v).size(), '8'); }

}  // namespace

std::string WidestStitchText() {
  // For a maximum with six figures this gives "888888/888888 (100%)".
  const std::string total = Eights(TStitchFormatMarlow::kMaxDesignRecords);
  return total + "/" + total + " (100%)";
}

std::string WidestMinutesText() {
  // At one stitch a second every stitch left is a second.
  return Eights(TStitchFormatMarlow::kMaxDesignRecords / 60);
}

TTraceCounterTexts TraceCounterTexts(std::int32_t current, std::int32_t total, std::int32_t speed,
                                     std::int32_t needle) {
  // Speeds under 60 give 0 per second and so a remaining time of 0. The division rounds up: total
  // 1000, current 400 and speed 120 give 2 per second and (600+1)/2 = 300 seconds, shown as "5"
  // and "00". A current above the total is clamped to 0.
  const std::int64_t perSecond = speed / 60;
  std::int64_t remaining = 0;
  if (perSecond > 0) remaining = (std::int64_t{total} - current + perSecond - 1) / perSecond;
  remaining = std::clamp<std::int64_t>(remaining, 0, std::numeric_limits<std::int32_t>::max());
  std::int64_t percent = 0;
  // With current 400 and total 1000 the percent is 40; a total of 0 gives 0%.
  if (total > 0) percent = std::clamp<std::int64_t>(std::int64_t{current} * 100 / total, 0, 100);

  return {Format("%d/%d (%d%%)", current, total, ClampToInt32(percent)), Format("%4d", speed),
          Format("%d", needle), Format("%d", ClampToInt32(remaining / 60)),
          Format("%02d", ClampToInt32(remaining % 60))};
}

std::int32_t TraceSpeedPerMinute(std::int32_t speed) {
  return ClampToInt32(std::int64_t{speed} * 10);
}

std::string TraceHeaderText(const std::string& address, const std::string& fileName,
                            const std::string& title) {
  // The stem drops the folder and the extension, so "designs/rose.pes" becomes "rose".
  return address + ": " + std::filesystem::path(fileName).stem().string() + "[" + title + "]";
}

std::string TraceMemoryText(std::int32_t memory) { return Format("%6d", memory); }

std::int32_t TraceStateTextId(std::uint8_t code, std::int32_t position) {
  switch (code) {
    case kTraceSewing:
      return kMsgRunning;
    case kTraceStopped:
      // A stop at position 0 reads as the start message.
      return position != 0 ? kMsgStopped : kMsgStart;
    case kTraceCompleted:
      return kMsgCompleted;
    case kTraceMachineError:
      return kMsgError;
    // The caller leaves its state text unchanged for 0.
    default:
      return 0;
  }
}
