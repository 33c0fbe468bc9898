/*
 * Reads and writes the native design pair: the ".10o" stitch records and the ".00o" title and
 * colour file. RecordEncoder turns absolute record positions into 3-byte records, each moving
 * record relative to the last moving one before it. DesignDecoder undoes this by summing the moves
 * into a TRecordCursor, which appends the records to the design. Save first splits long moves with
 * LimitMoves, then writes the control file, then the design file. GeneratePolylines streams a
 * ".10o" through the decoder in chunks, and ReadColorPattern reads the sibling ".00o" into Title
 * and the colour blocks.
 */
#include "shared/frmmarlow.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "platform/fileutil.h"
#include "shared/colorinfo.h"
#include "shared/stitch.h"
#include "shared/stitchpath.h"

namespace {

// Control bytes of the start (sfStart) and end (sfEnd) records, the same values kControlOfFunc
// gives. BuildDesignFile writes its own pair of these and drops any the design holds.
constexpr std::uint8_t kStartByte = 0x8A;
constexpr std::uint8_t kEndByte = 0x87;
constexpr std::uint8_t kEofByte = 0x1A;
constexpr std::uint8_t kDirLeft = 0x20;  // X shrinks by byte 2
constexpr std::uint8_t kDirDown = 0x40;  // Y grows by byte 1
// Keeps each magnitude byte at 127 or below, so the decoder's int8_t cast never reads it as
// negative.
constexpr std::int32_t kMaxMove = 127;

// The ".00o" file has a 128-byte header with the title at byte 32, then one 43-byte record per
// colour block. Each record holds a 31-byte name at offset 2 and R, G, B at offsets 33 to 35.
constexpr std::size_t kCtrlHeaderBytes = 128;
constexpr std::size_t kCtrlTitleAt = 32;
constexpr std::size_t kCtrlTitleMax = 31;
constexpr std::size_t kCtrlRecordBytes = 43;
constexpr std::size_t kCtrlNameAt = 2;
constexpr std::size_t kCtrlNameBytes = 31;
constexpr std::size_t kCtrlRgbAt = 33;

// Control byte of each function code, without direction bits.
constexpr std::array<std::uint8_t, 12> kControlOfFunc{0x80, 0x90, 0x85, 0x8A, 0x82, 0x89,
                                                      0x81, 0x84, 0x83, 0x86, 0x96, 0x87};

// Function code of each record kind (control & 0x1F); -1 where the reader drops it.
constexpr std::array<std::int8_t, 32> kFuncOfKind{sfStitch,
                                                  sfCut,
                                                  sfRepeatColor,
                                                  sfModeOff,
                                                  sfModeOn,
                                                  sfColorChange,
                                                  sfModeJump,
                                                  sfEnd,
                                                  -1,
                                                  sfControl,
                                                  sfStart,
                                                  -1,
                                                  -1,
                                                  -1,
                                                  -1,
                                                  -1,
                                                  sfJump,
                                                  -1,
                                                  -1,
                                                  -1,
                                                  -1,
                                                  -1,
                                                  sfNativeJump,
                                                  -1,
                                                  -1,
                                                  -1,
                                                  -1,
                                                  -1,
                                                  -1,
                                                  -1,
                                                  -1,
                                                  -1};

// Encodes records in order, keeping the position that the next move starts from: the last
// moving record before it, or record 0 (which itself never carries a move). Records that do
// not move carry no move and leave that position alone, so a colour change or a cut away
// from the stitches does not shift the stitch after it.
class RecordEncoder {
 public:
  // Scans back from first - 1 to index 1 for a moving record; without one, the reference stays at
  // record 0. Example: first = 5, record 4 a colour change, record 3 a stitch: the reference is
  // record 3. An empty design leaves the reference at (0, 0).
  RecordEncoder(const std::vector<TEmbPoint>& points, std::size_t first) : points_(points) {
    if (points.empty()) return;
    std::size_t ref = 0;
    for (std::size_t j = std::min(first, points.size()); j > 1; --j) {
      if (IsMovingFunc(points[j - 1].Func)) {
        ref = j - 1;
        break;
      }
    }
    refX_ = points[ref].X;
    refY_ = points[ref].Y;
  }

  // Calls must come in ascending index order starting at the `first` given to the constructor,
  // because each moving record moves the reference. The index must be below the record count; it
  // is not checked here.
  std::uint8_t Encode(std::size_t i, std::uint8_t& dx, std::uint8_t& dy) {
    dx = dy = 0;
    const auto& p = points_[i];
    if (p.Func >= kControlOfFunc.size()) return 0;
    std::uint8_t control = kControlOfFunc[p.Func];
    // Record 0 and non-moving records return their bare control byte and leave the reference where
    // it is.
    if (!IsMovingFunc(p.Func) || i == 0) return control;
    // The file's vertical grows upwards, so v is measured from the reference downwards. Example:
    // reference (100, 200) and a stitch at (90, 230) give h = -10 and v = -30. That yields control
    // 0x80 | 0x20 | 0x40 = 0xE0, with dx = 10 and dy = 30.
    std::int64_t h = static_cast<std::int64_t>(p.X) - refX_;
    std::int64_t v = static_cast<std::int64_t>(refY_) - p.Y;
    if (h < 0) {
      control |= kDirLeft;
      h = -h;
    }
    if (v < 0) {
      control |= kDirDown;
      v = -v;
    }
    // A clamped move still sets the reference to the true position, so the next record is measured
    // from there.
    dx = static_cast<std::uint8_t>(std::min<std::int64_t>(h, kMaxMove));
    dy = static_cast<std::uint8_t>(std::min<std::int64_t>(v, kMaxMove));
    refX_ = p.X;
    refY_ = p.Y;
    return control;
  }

 private:
  const std::vector<TEmbPoint>& points_;
  std::int32_t refX_ = 0;
  std::int32_t refY_ = 0;
};

// Reads ".10o" records as they come; the state carries over from one chunk to the next.
class DesignDecoder {
 public:
  explicit DesignDecoder(TStitchItem& design) : design_(design) {}

  // Decodes the complete records of bytes (a multiple of 3 except at the end of the file).
  // Returns false once the end record has been read.
  bool Feed(std::span<const std::uint8_t> bytes) {
    // Stops at the end record, so bytes after it are never looked at. A partial record of 1 or 2
    // bytes at the end of `bytes` is not read.
    for (std::size_t at = 0; !ended_ && bytes.size() - at >= 3; at += 3) Record(&bytes[at]);
    return !ended_;
  }

  // Hands the cursor's accumulated bounds and the center flag to FinishReadDesign. Call it once,
  // after all Feed calls.
  void Finish(bool center) { FinishReadDesign(design_, cursor_.Bounds(), center); }

 private:
  // Inverts Encode. For 0xE0, 30, 10: dx = 10, negated by 0x20 to -10; dy = -30, negated by 0x40
  // to 30.
  void Record(const std::uint8_t* r) {
    const std::uint8_t control = r[0];
    std::int32_t dx = static_cast<std::int8_t>(r[2]);
    if (control & kDirLeft) dx = -dx;
    std::int32_t dy = -static_cast<std::int32_t>(static_cast<std::int8_t>(r[1]));
    if (control & kDirDown) dy = -dy;
    // The move is applied before the kind is looked up, so dropped kinds (-1) still shift the
    // position of the records after them.
    cursor_.Move(dx, dy);

    const std::int8_t func = kFuncOfKind[control & 0x1F];
    if (func < 0) return;
    const auto f = static_cast<std::uint8_t>(func);
    if (cursor_.IsZeroStitch(f, dx, dy) || cursor_.IsZeroJump(f, dx, dy)) return;
    cursor_.Append(design_, f, dx, dy);
    // Once set, Feed reads nothing more.
    if (f == sfEnd) ended_ = true;
  }

  TStitchItem& design_;
  TRecordCursor cursor_;
  bool ended_ = false;
};

using platform::FilePtr;

// Opens a regular file for reading and gives its size.
FilePtr OpenForRead(const std::string& path, std::uint64_t& size) {
  return platform::OpenRegularFile(path, &size);
}

bool WriteAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  return platform::WriteFileAtomically(path, std::span<const std::uint8_t>(bytes));
}

}  // namespace

// Builds a fresh encoder for each call, which scans back to the previous moving record. A run of
// calls therefore costs more than one EncodeRecords call.
std::uint8_t TStitchFormatMarlow::GetEmbData(const TStitchItem& design, int index, std::uint8_t& dx,
                                             std::uint8_t& dy) {
  dx = dy = 0;
  if (index < 0 || static_cast<std::size_t>(index) >= design.Points.size()) return 0;
  const auto i = static_cast<std::size_t>(index);
  RecordEncoder encoder(design.Points, i);
  return encoder.Encode(i, dx, dy);
}

std::vector<std::uint8_t> TStitchFormatMarlow::EncodeRecords(const TStitchItem& design,
                                                             std::size_t first, std::size_t count) {
  const std::size_t total = design.Points.size();
  if (first >= total) return {};
  // Example: 12 records, first = 10, count = 5: count becomes 2 and the result is 6 bytes.
  count = std::min(count, total - first);
  std::vector<std::uint8_t> out(3 * count);
  RecordEncoder encoder(design.Points, first);
  for (std::size_t k = 0; k < count; ++k) {
    std::uint8_t dx = 0;
    std::uint8_t dy = 0;
    out[3 * k] = encoder.Encode(first + k, dx, dy);
    out[3 * k + 1] = dy;
    out[3 * k + 2] = dx;
  }
  return out;
}

std::vector<std::uint8_t> TStitchFormatMarlow::BuildDesignFile(const TStitchItem& design) {
  // Room for every record plus the start and end records and the closing byte. The vector is cut
  // back to what was written once skipped records are known.
  std::vector<std::uint8_t> out(3 * (design.Points.size() + 2) + 1);
  std::size_t at = 0;
  const auto put = [&out, &at](std::uint8_t control, std::uint8_t dy, std::uint8_t dx) {
    out[at] = control;
    out[at + 1] = dy;
    out[at + 2] = dx;
    at += 3;
  };
  put(kStartByte, 0, 0);
  RecordEncoder encoder(design.Points, 0);
  for (std::size_t i = 0; i < design.Points.size(); ++i) {
    std::uint8_t dx = 0;
    std::uint8_t dy = 0;
    const std::uint8_t control = encoder.Encode(i, dx, dy);
    // Encode is still called for the skipped records, so the reference keeps following the records
    // in order. A record with a function code above 11 encodes to 0 and is dropped here.
    if (control == 0 || control == kStartByte || control == kEndByte) continue;
    put(control, dy, dx);
  }
  put(kEndByte, 0, 0);
  out[at++] = kEofByte;
  out.resize(at);
  return out;
}

void TStitchFormatMarlow::ParseDesignFile(std::span<const std::uint8_t> bytes, TStitchItem& design,
                                          bool center) {
  DesignDecoder decoder(design);
  // The whole buffer is fed at once; a trailing partial record is ignored.
  decoder.Feed(bytes);
  decoder.Finish(center);
}

bool TStitchFormatMarlow::GeneratePolylines(const std::string& path, TStitchItem& design,
                                            bool center) {
  return GeneratePolylines(path, design, center, {});
}

bool TStitchFormatMarlow::GeneratePolylines(const std::string& path, TStitchItem& design,
                                            bool center, std::stop_token stop) {
  std::uint64_t size = 0;
  FilePtr f = OpenForRead(path, size);
  // An empty file, or one above kMaxDesignFileBytes, is refused before anything is appended.
  if (!f || size == 0 || size > kMaxDesignFileBytes) return false;
  // Room for every record up front, so reading costs the records and one small chunk.
  design.Points.reserve(design.Points.size() + static_cast<std::size_t>(size / 3));

  DesignDecoder decoder(design);
  // Each chunk holds 16384 whole records. At most 2 bytes of a partial record are carried into the
  // next read.
  std::vector<std::uint8_t> chunk(3 * 16384);
  std::size_t kept = 0;  // bytes of a partial record carried to the next chunk
  for (;;) {
    const std::size_t got = std::fread(chunk.data() + kept, 1, chunk.size() - kept, f.get());
    const std::size_t have = kept + got;
    // Example: have = 49150 gives whole = 49149 and kept = 1.
    const std::size_t whole = have - have % 3;
    // Feed returns false after the end record, so the rest of the file is not read and Finish
    // still runs.
    if (!decoder.Feed(std::span(chunk.data(), whole))) break;
    kept = have - whole;
    std::memmove(chunk.data(), chunk.data() + whole, kept);
    // Bytes of an incomplete last record are dropped at this point.
    if (got == 0) break;                     // end of file or a read error: what was read stays
    // Returns true without calling Finish, so the design keeps the records read so far unfinished.
    if (stop.stop_requested()) return true;  // nobody wants the design now: left unfinished
  }
  decoder.Finish(center);
  return true;
}

int TStitchFormatMarlow::ParseCtrlFile(std::span<const std::uint8_t> bytes, TStitchItem& design) {
  if (bytes.empty()) return 0;
  // The title runs from byte 32 to the first zero, or to the header end, or to the buffer end if
  // the buffer is shorter.
  if (bytes.size() > kCtrlTitleAt) {
    const auto field =
        bytes.subspan(kCtrlTitleAt, std::min(bytes.size(), kCtrlHeaderBytes) - kCtrlTitleAt);
    const auto end = std::find(field.begin(), field.end(), 0);
    design.Title.assign(field.begin(), end);
  } else {
    design.Title.clear();
  }
  const std::size_t records =
      bytes.size() < kCtrlHeaderBytes ? 0 : (bytes.size() - kCtrlHeaderBytes) / kCtrlRecordBytes;
  // Only colour blocks the design already has are set. Example: 267 bytes and 4 blocks give (267 -
  // 128) / 43 = 3 records, so n = 3.
  const int n = static_cast<int>(
      std::min<std::size_t>(static_cast<std::size_t>(design.GetColorCount()), records));
  bool allBlack = true;
  for (int i = 0; i < n; ++i) {
    const auto rec = bytes.subspan(
        kCtrlHeaderBytes + kCtrlRecordBytes * static_cast<std::size_t>(i), kCtrlRecordBytes);
    const auto name = rec.subspan(kCtrlNameAt, kCtrlNameBytes);
    TEmbColor c;
    // The block's existing palette Index is kept; only the colour and name come from the file.
    c.Index = design.Colors[static_cast<std::size_t>(i)].Index;
    c.Color = RGB(rec[kCtrlRgbAt], rec[kCtrlRgbAt + 1], rec[kCtrlRgbAt + 2]);
    c.Name.assign(name.begin(), std::find(name.begin(), name.end(), 0));
    allBlack = allBlack && c.Color == 0;
    design.SetColor(i, c);
  }
  // A control file whose colours are all black carries none: the loader then uses defaults.
  return n >= 2 && allBlack ? 0 : n;
}

int TStitchFormatMarlow::ReadColorPattern(const std::string& path, TStitchItem& design) {
  const std::string ctrl = FindSiblingFile(path, ".00o");
  std::uint64_t size = 0;
  FilePtr f = OpenForRead(ctrl, size);
  // A missing or empty control file leaves Title and the colours untouched and returns 0.
  if (!f || size == 0) return 0;
  // Only the header and one record per colour block are ever looked at.
  const std::uint64_t wanted =
      kCtrlHeaderBytes + kCtrlRecordBytes * static_cast<std::uint64_t>(design.GetColorCount());
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min(size, wanted)));
  // A short read shrinks the buffer, so ParseCtrlFile sees only bytes that were actually read.
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f.get()));
  return ParseCtrlFile(bytes, design);
}

std::vector<std::uint8_t> TStitchFormatMarlow::BuildCtrlFile(const TStitchItem& design,
                                                             const TColorInfo* palette) {
  // Zero-filled, so the title and names end with a zero when shorter than their field. All bytes
  // not written below stay 0.
  std::vector<std::uint8_t> out(
      kCtrlHeaderBytes + kCtrlRecordBytes * static_cast<std::size_t>(design.GetColorCount()));
  // A 31-byte cap keeps the title inside bytes 32 to 62, leaving byte 63 zero.
  std::memcpy(out.data() + kCtrlTitleAt, design.Title.data(),
              std::min(design.Title.size(), kCtrlTitleMax));
  for (int i = 0; i < design.GetColorCount(); ++i) {
    TEmbColor c;
    design.GetColor(i, palette, c);
    std::uint8_t* rec =
        out.data() + kCtrlHeaderBytes + kCtrlRecordBytes * static_cast<std::size_t>(i);
    // A name of exactly 31 bytes fills offsets 2 to 32 with no zero after it. The reader then
    // stops at the field end.
    std::memcpy(rec + kCtrlNameAt, c.Name.data(), std::min(c.Name.size(), kCtrlNameBytes));
    rec[kCtrlRgbAt] = GetRValue(c.Color);
    rec[kCtrlRgbAt + 1] = GetGValue(c.Color);
    rec[kCtrlRgbAt + 2] = GetBValue(c.Color);
  }
  return out;
}

bool TStitchFormatMarlow::SaveCtrlFile(const std::string& path, const TStitchItem& design,
                                       const TColorInfo* palette) {
  // The ".00o" sits beside path.
  return WriteAtomically(FindSiblingFile(path, ".00o"), BuildCtrlFile(design, palette));
}

bool TStitchFormatMarlow::Save(const std::string& path, TStitchItem& design,
                               const TColorInfo* palette) {
  // A move the format cannot carry would read back elsewhere: split it, or refuse.
  if (design.LimitMoves() < 0) return false;
  // The control file is written first. If the design file then fails, the new control file stays
  // and Saved is left as it was.
  if (!SaveCtrlFile(path, design, palette)) return false;
  if (!WriteAtomically(FindSiblingFile(path, ".10o"), BuildDesignFile(design))) return false;
  // Set only after both files were written.
  design.Saved = 1;
  return true;
}
