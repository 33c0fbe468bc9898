/*
 * Pure rules that turn server values into display decisions: a clamped progress percentage, the
 * effect of a transfer's end state, a check on names the machine acknowledged, and the next alarm
 * blink step.
 */
#include "hoopdesk/machines/eventrules.h"

#include <algorithm>

#include "pelsrvapi/pelservice_tlb.h"

std::int32_t SewingPercent(std::int32_t nPos, std::int32_t nMax) {
  if (nMax <= 0) return 0;
  // 64-bit arithmetic keeps nPos*100 from overflowing; nPos 30000000 of 60000000 gives 50. A
  // negative result clamps to 0, and anything past nMax clamps to 100, which then shows 0.
  const std::int64_t percent = std::clamp<std::int64_t>(
      static_cast<std::int64_t>(nPos) * 100 / static_cast<std::int64_t>(nMax), 0, 100);
  return percent == 100 ? 0 : static_cast<std::int32_t>(percent);
}

TSendStopEffect SendStopEffect(std::int32_t resState) {
  switch (resState) {
    case RES_STATE_NORMAL:
      return TSendStopEffect::RemoveSent;
    case RES_STATE_CANCELED:
      return TSendStopEffect::ClearAlarm;
    case RES_STATE_ERROR:
    case RES_STATE_BUSY:
      return TSendStopEffect::Alarm;
    default:
      return TSendStopEffect::None;
  }
}

bool IsPlainSendName(std::string_view name) {
  constexpr std::size_t kMaxName = 255;
  if (name.empty() || name.size() > kMaxName || name == "." || name == "..") return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F || c == '/' || c == '\\';
  });
}

TBlinkStep NextBlinkStep(std::int32_t alarmMode, std::int32_t alarmTicks) {
  constexpr std::int32_t kSelfClearingSteps = 10;
  // A tick count of -1 marks an acknowledged alarm.
  if (alarmMode == 0 || alarmTicks == -1) return TBlinkStep::None;
  // Only mode 2 ends by itself, once the count passes 10; mode 1 blinks until acknowledged.
  if (alarmTicks > kSelfClearingSteps && alarmMode == 2) return TBlinkStep::ClearItself;
  return TBlinkStep::Blink;
}
