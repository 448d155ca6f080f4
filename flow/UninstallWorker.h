#pragma once
// The uninstall work on a worker thread of its own: the product's own
// uninstall step (bounded in time), the removal of the installation folder,
// the shortcuts, optionally the per-user data folder, and the uninstall entry.
// Progress and the end go to the uninstall page through the SetupView.
#include <atomic>
#include <cstdint>
#include <thread>

#include "flow/InstallRecord.h"
#include "flow/SetupState.h"
#include "flow/SetupView.h"

namespace orvane {

// Longest wait for the product's own uninstall step before it is ended.
inline constexpr std::uint32_t kProductUninstallWaitMs = 120000;

class UninstallWorker {
 public:
  UninstallWorker(SetupState& state, SetupView& view);
  ~UninstallWorker();
  UninstallWorker(const UninstallWorker&) = delete;
  UninstallWorker& operator=(const UninstallWorker&) = delete;

  // Starts UninstallWork on its own thread (once); window thread.
  void Start();
  bool Running() const { return running_.load(); }
  void Join();

  // The work itself, in order; worker thread.
  void UninstallWork();
  // The uninstall page's progress receiver: 0 working, 1 done, 2 failed, 3 percent. Returns 1.
  int OnUninstallNotify(int code, int value);

 private:
  // Runs the product's main executable with its uninstall switch and waits for it, bounded.
  void RunProductUninstall(const std::string& mainExe, bool keepConfig);
  bool RemoveInstalledFiles(const std::string& folder);

  SetupState& state_;
  SetupView& view_;
  InstallRecord record_;  // the record of the installation being removed (worker thread)
  std::atomic<bool> running_{false};
  std::thread thread_;
};

}  // namespace orvane
