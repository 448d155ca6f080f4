#pragma once
// Waiting, on a test's driver thread, for the skinned message box that another
// thread is running to be up and to have painted its first frame.
#include <chrono>
#include <thread>

#include "ui/SkinMessageBox.h"

namespace orvane::test {

// The box once it has painted a frame; nullptr when none did within ten seconds.
inline SkinMessageBox* WaitForPaintedMessageBox() {
  for (int i = 0; i < 10000; ++i) {
    SkinMessageBox* box = CurrentSkinMessageBox();
    if (box != nullptr && box->FramesPainted() > 0) return box;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return nullptr;
}

}  // namespace orvane::test
