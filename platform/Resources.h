#pragma once
// Resources compiled into the program, looked up by type ("xml", "txt",
// "bitmap", ...; without case) and numeric id.
#include <optional>
#include <string>
#include <string_view>

namespace orvane::platform {

std::optional<std::string_view> FindResource(std::string_view type, int id);
// Makes FindResource return `content` for (type, id) instead of the compiled-in
// resource: what a stamped installer carries in place of its own. Start-up
// only, before anything looks resources up (the views handed out stay valid).
void OverrideResource(std::string_view type, int id, std::string content);

}  // namespace orvane::platform
