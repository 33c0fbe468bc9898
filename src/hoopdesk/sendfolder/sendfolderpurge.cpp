#include "hoopdesk/sendfolder/sendfolderpurge.h"

#include <utility>

#include "hoopdesk/sendfolder/purgesendfolder.h"

TSendFolderPurge::~TSendFolderPurge() { Wait(); }

void TSendFolderPurge::Start(std::filesystem::path folder, std::int32_t dayLimit,
                             std::int32_t fileLimit) {
  Wait();
  // The thread owns its arguments; it shares nothing with the main thread but the folder.
  thread_ = std::thread([folder = std::move(folder), dayLimit, fileLimit] {
    PurgeSendFolder(folder, dayLimit, fileLimit);
  });
}

void TSendFolderPurge::Wait() {
  if (thread_.joinable()) thread_.join();
}
