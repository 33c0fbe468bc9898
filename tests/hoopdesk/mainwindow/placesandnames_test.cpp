#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>

#include "hoopdesk/mainwindow/queueddrag.h"
#include "hoopdesk/mainwindow/workfolder.h"

namespace {

namespace fs = std::filesystem;

TEST(ChooseDesignFolder, WorkFolderSavedFolderOrProgramFolder) {
  QTemporaryDir dir;
  const fs::path root = dir.path().toStdString();
  const fs::path work = root / "PEL_design";
  const fs::path saved = root / "saved";
  const fs::path program = root / "program";
  // Missing work folder: made and used, replacing the saved folder.
  EXPECT_EQ(ChooseDesignFolder(work, saved, program), work);
  EXPECT_TRUE(fs::is_directory(work));
  // Existing work folder: used only when nothing was saved.
  EXPECT_EQ(ChooseDesignFolder(work, saved, program), saved);
  EXPECT_EQ(ChooseDesignFolder(work, "", program), work);
  // A work folder that cannot be made: the saved folder, else the program's folder.
  const fs::path impossible = root / "missing" / "PEL_design";
  EXPECT_EQ(ChooseDesignFolder(impossible, saved, program), saved);
  EXPECT_EQ(ChooseDesignFolder(impossible, "", program), program);
}

// Each queued copy has its own entry: two copies of one file, one recoloured, are two designs,
// and a drag finds the one it pressed wherever the queue has moved it.
TEST(FindQueuedDesign, FindsTheCopyPressedByItsEntryNotByWhatItLooksLike) {
  TStitchItem tulip, rose;
  tulip.FileName = "tulip.10o";
  tulip.Points = {{sfStitch, 1, 1}};
  rose.FileName = "rose.10o";
  rose.Points = {{sfStitch, 2, 2}, {sfStitch, 3, 3}};
  rose.Colors = {{0, 0, 0x0000FF, ""}};
  TStitchItem recoloured = rose;
  recoloured.Colors[0].Color = 0x00FF00;
  TStitch queue;
  std::uint64_t entry = 10;
  for (TStitchItem* design : {&tulip, &rose, &recoloured}) {
    design->QueueEntry = ++entry;
    queue.AddItem(*design);
  }
  const TQueuedDrag pressedRose{7, 1, rose};
  const TQueuedDrag pressedRecoloured{7, 2, recoloured};
  EXPECT_EQ(FindQueuedDesign(queue, pressedRose), 1);
  EXPECT_EQ(FindQueuedDesign(queue, pressedRecoloured), 2);
  queue.Delete(0);  // the tulip was sent meanwhile
  EXPECT_EQ(FindQueuedDesign(queue, pressedRecoloured), 1) << "not the rose in its old colours";
  EXPECT_EQ(FindQueuedDesign(queue, pressedRose), 0);
  queue.Delete(1);
  EXPECT_EQ(FindQueuedDesign(queue, pressedRecoloured), -1) << "gone: nothing is deleted";
  TStitchItem neverQueued = rose;
  neverQueued.QueueEntry = 0;
  EXPECT_EQ(FindQueuedDesign(queue, TQueuedDrag{7, 0, neverQueued}), -1);
}

}  // namespace
