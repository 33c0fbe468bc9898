// Removes a folder whole when it goes out of scope, also after a failed assertion. A folder
// holding names that are not UTF-8 needs it: Qt does not list such names, so QTemporaryDir
// cannot remove them.
#pragma once

#include <filesystem>
#include <system_error>
#include <utility>

class TRemoveFolder {
 public:
  explicit TRemoveFolder(std::filesystem::path folder) : folder_(std::move(folder)) {}
  TRemoveFolder(const TRemoveFolder&) = delete;
  TRemoveFolder& operator=(const TRemoveFolder&) = delete;
  ~TRemoveFolder() {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }

 private:
  std::filesystem::path folder_;
};
