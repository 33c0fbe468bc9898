// TSendFolderPurge: the send folder's purge at start, run beside the main thread so that the
// window does not wait for thousands of deletions. Whoever writes into the folder first waits
// for it: a design's companions go by name after the design itself, so a new file written in
// between under a name the purge has just freed could lose its control file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <thread>

class TSendFolderPurge {
 public:
  TSendFolderPurge() = default;
  TSendFolderPurge(const TSendFolderPurge&) = delete;
  TSendFolderPurge& operator=(const TSendFolderPurge&) = delete;
  // Waits for the purge.
  ~TSendFolderPurge();

  // Starts PurgeSendFolder with these arguments on a thread of its own (once; a second start
  // waits for the first purge and runs another).
  void Start(std::filesystem::path folder, std::int32_t dayLimit, std::int32_t fileLimit);
  // Returns once the purge has ended (at once when none runs). Main thread.
  void Wait();

 private:
  std::thread thread_;
};
