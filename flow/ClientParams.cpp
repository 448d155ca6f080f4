/*
 * Adds the machine id to a page address as client_m, base64-encoded; tests pass the id in,
 * otherwise it is read here.
 */
#include "flow/ClientParams.h"

#include "report/IdText.h"
#include "report/MachineIdentity.h"

namespace orvane {

std::string AddClientParamsFor(const std::string& address, const std::string& machineId) {
  const std::string parameters = "client_m=" + Base64Encode(machineId);
  // "a/b" becomes "a/b?client_m=X", and "a?q=1" becomes "a?client_m=X&q=1".
  if (address.find('?') == std::string::npos) return address + "?" + parameters;
  std::string result;
  for (const char c : address) {
    result += c;
    if (c == '?') result += parameters + "&";
  }
  return result;
}

std::string AddClientParams(const std::string& address) { return AddClientParamsFor(address, GetMachineId()); }

}  // namespace orvane
