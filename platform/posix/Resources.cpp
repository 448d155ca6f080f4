/*
 * Looks up resources by case-insensitive type and numeric id, first among overrides added at run
 * time, then in the embedded table, which ends at an entry with a null type.
 */
#include "platform/Resources.h"

#include <strings.h>

#include <list>
#include <mutex>

#include "platform/ResourceTable.h"

namespace orvane::platform {
namespace {

struct Override {
  std::string type;
  int id = 0;
  std::string content;
};

// A list: an entry never moves, so views into it stay valid.
std::mutex g_overridesMutex;
std::list<Override> g_overrides;

bool SameType(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

std::optional<std::string_view> FindResource(std::string_view type, int id) {
  {
    std::lock_guard lock(g_overridesMutex);
    // Searched newest first, so a later override of the same type and id hides earlier ones; the
    // view returned outlives the lock because list nodes never move and nothing here erases them.
    for (auto entry = g_overrides.rbegin(); entry != g_overrides.rend(); ++entry) {
      if (entry->id == id && SameType(entry->type, type)) return std::string_view(entry->content);
    }
  }
  for (const EmbeddedResource* entry = kEmbeddedResources; entry->type != nullptr; ++entry) {
    if (entry->id != id || !SameType(entry->type, type)) continue;
    return std::string_view(reinterpret_cast<const char*>(entry->begin),
                            static_cast<std::size_t>(entry->end - entry->begin));
  }
  return std::nullopt;
}

void OverrideResource(std::string_view type, int id, std::string content) {
  std::lock_guard lock(g_overridesMutex);
  g_overrides.push_back({std::string(type), id, std::move(content)});
}

}  // namespace orvane::platform
