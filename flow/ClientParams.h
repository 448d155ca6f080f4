#pragma once
// The client parameters of the maker's web pages (licence, user-experience
// programme, finish page): "client_m=" and the base64 of the machine id.
#include <string>

namespace orvane {

// `address` with the client parameters: inserted after every "?" (followed by
// "&" and the address's own query), or appended after a new "?" when the
// address has none.
std::string AddClientParams(const std::string& address);
// The same with a given machine id (tests).
std::string AddClientParamsFor(const std::string& address, const std::string& machineId);

}  // namespace orvane
