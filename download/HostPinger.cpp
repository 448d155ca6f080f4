/*
 * Pings a host with a fresh ICMP pinger, writing the round-trip time in milliseconds to rttMs only
 * on success. If the first ping fails, it resolves the name and tries once more against the
 * address. Every failure path logs the reason and returns false.
 */
#include "download/HostPinger.h"

#include "core/Log.h"
#include "platform/IcmpPinger.h"

namespace orvane {

bool IcmpHostPinger::Ping(const std::string& host, std::uint32_t& rttMs) {
  platform::IcmpPinger pinger;
  if (!pinger.IsValid()) {
    WriteLog("Download_CheckPing : no ICMP socket for %s: %s.", host.c_str(), pinger.SetupError().c_str());
    return false;
  }
  platform::PingResult result;
  if (pinger.PingHost(host, &result, timeoutMs_)) {
    rttMs = result.roundTripMs;
    return true;
  }
  // The error is saved before resolving, because the second PingHost call replaces LastError.
  const std::string firstError = pinger.LastError();
  const std::string address = platform::ResolveHost(host);
  if (address.empty()) {
    WriteLog("Download_CheckPing : %s: %s; the name does not resolve.", host.c_str(), firstError.c_str());
    return false;
  }
  // The retry uses the resolved address text in place of the name and the same timeout.
  if (pinger.PingHost(address, &result, timeoutMs_)) {
    rttMs = result.roundTripMs;
    return true;
  }
  WriteLog("Download_CheckPing : %s (%s): %s.", host.c_str(), address.c_str(), pinger.LastError().c_str());
  return false;
}

}  // namespace orvane
