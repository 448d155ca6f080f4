#pragma once
// The JSON text forms of the statistics reports: the compact printer and the
// reader of the service's replies, over nlohmann's ordered values. Both keep
// the forms the reports have always had on the wire:
// - printing: no spaces or line breaks, object members in the order added (a
//   key added twice appears twice), strings with \" \\ \b \f \n \r \t and
//   \u00XX (lower-case hex) for the other control characters, every other byte
//   as it is (UTF-8 passes through, '/' is not escaped); a number that is a
//   whole 32-bit value prints as an integer (a negative zero as -0), any
//   other with %1.15g, or %1.17g when the shorter text does not read back as
//   the same value (within the precision of a double), an infinite one as null;
// - reading: one value, white space being any byte up to 32, a UTF-8 byte
//   order mark skipped, whatever follows the value ignored; numbers as strtod
//   reads them (so "01", "1." and "-.5" are numbers), strings may hold raw
//   control bytes and bytes that are not UTF-8 and end at an escaped zero, a
//   bad hex digit of \u reads as a zero code, nesting deeper than 1000 levels
//   is refused, a key given twice is kept twice (a lookup finds the first).
// Free of shared state: any thread may call them on its own values.
#include <cstddef>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace orvane {

// The compact text of `value`.
std::string PrintJsonText(const nlohmann::ordered_json& value);

// Reads `text` into `value`. On failure returns false, leaves `value` as it
// was and sets `errorAt` to the byte offset where reading stopped.
bool ParseJsonText(const std::string& text, nlohmann::ordered_json& value, std::size_t& errorAt);

// Adds `key` with `item` at the end of the object `object`, also when the key
// is there already (the texts' rule: members are kept as given).
void AppendJsonMember(nlohmann::ordered_json& object, const std::string& key, nlohmann::ordered_json item);

// The first member of the object `object` named `key`; null when there is none
// or `object` is no object.
const nlohmann::ordered_json* FindJsonMember(const nlohmann::ordered_json& object, const std::string& key);

}  // namespace orvane
