#pragma once
// Puts a new installation in place of the installation folder only once it is
// complete. The payload is extracted into a staging folder beside the
// installation folder (same parent, so the same file system), then exchanged
// with it in one rename; the old installation's files go afterwards, and what
// the person added to the old folder moves into the new one. A failure before
// the exchange leaves the old folder as it was. Runs on the install worker's
// thread.
#include <string>

namespace orvane {

class StagedUpdate {
 public:
  explicit StagedUpdate(std::string folder);
  ~StagedUpdate();  // an uncommitted staging folder is removed
  StagedUpdate(const StagedUpdate&) = delete;
  StagedUpdate& operator=(const StagedUpdate&) = delete;

  // Makes the empty staging folder "<parent>/.<name>.new.<pid>". False when it cannot.
  bool Prepare();
  const std::string& Staging() const { return staging_; }
  // Exchanges the staged tree with the folder and retires the old one. False
  // (the folder unchanged) when the exchange fails.
  bool Commit();
  // Removes the staging folder (nothing else changes).
  void Discard();

  // Finishes what an earlier run of ours left beside `folder` when it was
  // killed: its staging folder goes; an old installation it had put aside is
  // put back when the folder is missing, else retired.
  static void SweepLeftovers(const std::string& folder);

 private:
  std::string folder_;
  std::string staging_;
  bool committed_ = false;
};

// Removes the installation in `old` (by its record; all of it when it has
// none) and moves what is left, the person's files, to the same places in
// `folder` when they are free there. What cannot move stays in `old` (logged).
void RetireOldInstall(const std::string& old, const std::string& folder);

}  // namespace orvane
