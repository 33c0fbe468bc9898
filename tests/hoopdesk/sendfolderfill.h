// A send folder as a busy shop leaves it: design files with their control files, sent a minute
// apart.
#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

// The name, without extension, of the i-th design of a filled folder.
inline std::string SendFileStem(int i) {
  char stem[32];
  std::snprintf(stem, sizeof stem, "2612a%05d", i);
  return stem;
}

// Empties `folder` and fills it with `pairs` design and control file pairs: the first
// `ageHours` old, each next one a minute younger.
inline void FillSendFolder(const std::filesystem::path& folder, int pairs, int ageHours) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::remove_all(folder, ec);
  fs::create_directories(folder);
  const auto oldest = fs::file_time_type::clock::now() - std::chrono::hours(ageHours);
  for (int i = 0; i < pairs; ++i) {
    for (const char* ext : {".10o", ".00o"}) {
      const fs::path path = folder / (SendFileStem(i) + ext);
      std::ofstream(path) << "x";
      fs::last_write_time(path, oldest + std::chrono::minutes(i), ec);
    }
  }
}
