/*
 * Hands out SetupState's texts and header as copies, with every getter and setter holding the one
 * mutex_. A reader on another thread therefore never sees a string mid-write. EndsByItself
 * combines the silent start-up setting with the `unattended` atomic.
 */
#include "flow/SetupState.h"

#include "core/StartupSettings.h"

namespace orvane {

bool SetupState::EndsByItself() const { return IsSilent() != 0 || unattended.load(); }

std::string SetupState::VersionText() const {
  std::lock_guard lock(mutex_);
  return versionText_;
}

void SetupState::SetVersionText(const std::string& text) {
  std::lock_guard lock(mutex_);
  versionText_ = text;
}

std::string SetupState::PackagePath() const {
  std::lock_guard lock(mutex_);
  return packagePath_;
}

void SetupState::SetPackagePath(const std::string& path) {
  std::lock_guard lock(mutex_);
  packagePath_ = path;
}

std::string SetupState::InstallPath() const {
  std::lock_guard lock(mutex_);
  return installPath_;
}

void SetupState::SetInstallPath(const std::string& path) {
  std::lock_guard lock(mutex_);
  installPath_ = path;
}

std::string SetupState::DownloadResultName() const {
  std::lock_guard lock(mutex_);
  return downloadResultName_;
}

void SetupState::SetDownloadResultName(const std::string& name) {
  std::lock_guard lock(mutex_);
  downloadResultName_ = name;
}

std::string SetupState::InstallId() const {
  std::lock_guard lock(mutex_);
  return installId_;
}

void SetupState::SetInstallId(const std::string& id) {
  std::lock_guard lock(mutex_);
  installId_ = id;
}

std::string SetupState::Option() const {
  std::lock_guard lock(mutex_);
  return option_;
}

std::string SetupState::Source() const {
  std::lock_guard lock(mutex_);
  return source_;
}

// Both fields change within one hold of the lock.
void SetupState::SetOptionAndSource(const std::string& option, const std::string& source) {
  std::lock_guard lock(mutex_);
  option_ = option;
  source_ = source;
}

// The copy lets a worker keep a stable header even if SetHeader runs later.
PackageHeader SetupState::Header() const {
  std::lock_guard lock(mutex_);
  return header_;
}

void SetupState::SetHeader(const PackageHeader& header) {
  std::lock_guard lock(mutex_);
  header_ = header;
}

std::string SetupState::FailureText() const {
  std::lock_guard lock(mutex_);
  return failureText_;
}

void SetupState::SetFailureText(const std::string& text) {
  std::lock_guard lock(mutex_);
  failureText_ = text;
}

}  // namespace orvane
