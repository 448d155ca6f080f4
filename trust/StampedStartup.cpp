/*
 * Applies a stamped block at start-up. ApplyStampedBlock reads the block with ReadStampedProgram
 * and validates it. It then installs the public key and stamped signature in TrustPolicy and
 * overrides the built-in descriptor resources. Finally it fills the descriptor source and replaces
 * the product profile with a StampedProductInfo built over the old one.
 */
#include "trust/StampedStartup.h"

#include <map>

#include "core/ProductInfo.h"
#include "platform/Resources.h"
#include "trust/Ed25519.h"
#include "trust/StampedBlock.h"
#include "trust/TrustPolicy.h"

namespace orvane::trust {
namespace {

// The product profile with the stamped texts in place of the compiled-in ones.
class StampedProductInfo : public ProductInfoBase {
 public:
  // Copies every field from `base`, and takes full name, key name, display name, version and
  // publisher from "profile." records when they are present.
  StampedProductInfo(const IProductInfo& base, const StampedBlock& block) {
    productGuid = base.GetProductGuid();
    appId = base.GetAppId();
    url = base.GetUrl();
    auxText = base.GetAuxText();
    isX64 = base.IsX64();
    fullName = Pick(block, "full-name", base.GetFullName());
    keyName = Pick(block, "key-name", base.GetKeyName());
    displayName = Pick(block, "display-name", base.GetDisplayName());
    productName = base.GetProductName();
    version = Pick(block, "version", base.GetVersion());
    publisher = Pick(block, "publisher", base.GetPublisher());
    versionLabel = base.GetVersionLabel();
    logoBitmapId = base.GetLogoBitmapId();
    altLogoBitmapId = base.GetAltLogoBitmapId();
  }

 private:
  // Presence decides, not content: a stamped empty value still replaces the compiled-in text.
  static std::string Pick(const StampedBlock& block, const std::string& field, const char* fallback) {
    const std::string name = kStampProfilePrefix + field;
    return block.Has(name) ? block.Get(name) : std::string(fallback);
  }
};

bool HasProfileFields(const StampedBlock& block) {
  for (const auto& [name, value] : block.records) {
    if (name.rfind(kStampProfilePrefix, 0) == 0) return true;
  }
  return false;
}

}  // namespace

bool ApplyStampedBlock(const std::string& programPath, StartupSettings& settings, std::string& error) {
  StampedBlock block;
  switch (ReadStampedProgram(programPath, block, error)) {
    case StampRead::NotStamped:
      return true;
    case StampRead::Damaged:
      return false;
    case StampRead::Stamped:
      break;
  }
  // Everything is checked before anything is applied.
  const std::string key = block.Get(kStampPublicKey);
  // Both refusals come before any setting changes, so a rejected block leaves the compiled-in
  // state intact.
  if (block.Has(kStampPublicKey) && !IsPublicKey(key)) {
    error = "the stamped public key is not an Ed25519 public key";
    return false;
  }
  if (block.Has(kStampDescriptor) && block.Has(kStampDescriptorUrl)) {
    error = "the stamped block names both a descriptor and a descriptor URL";
    return false;
  }
  if (!key.empty()) TrustPolicy::Instance().SetPublicKey(key);
  if (block.Has(kStampDescriptor)) {
    // Without a "descriptor.sig" record this stores an empty text. It still marks the policy as
    // stamped, so AcceptBuiltIn checks the descriptor instead of accepting it.
    TrustPolicy::Instance().SetStampedSignature(block.Get(kStampDescriptorSig));
    for (int id : {501, 502}) platform::OverrideResource("xml", id, block.Get(kStampDescriptor));
  }
  // A descriptor source that is already set wins over the stamped URL.
  if (block.Has(kStampDescriptorUrl) && settings.descriptorSource.empty()) {
    settings.descriptorSource = block.Get(kStampDescriptorUrl);
  }
  if (HasProfileFields(block)) {
    std::shared_ptr<IProductInfo>& profile = GetProductInfo();
    // make_shared reads the current profile before the assignment replaces it, so the old profile
    // is still alive while it is copied.
    profile = std::make_shared<StampedProductInfo>(*profile, block);
  }
  return true;
}

}  // namespace orvane::trust
