/*
 * Opens a web page through an opener set at run time, else by starting xdg-open as the desktop
 * user; the opener is copied under the lock and called outside it.
 */
#include "platform/WebPageOpener.h"

#include <mutex>

#include "platform/DesktopUserLaunch.h"

namespace orvane::platform {
namespace {

std::mutex g_openerMutex;
WebPageOpenerFunction g_opener;

bool OpenWithXdgOpen(const std::string& url) { return StartAsDesktopUser({"xdg-open", url}, ""); }

}  // namespace

bool OpenWebPage(const std::string& url) {
  WebPageOpenerFunction opener;
  {
    std::lock_guard lock(g_openerMutex);
    opener = g_opener;
  }
  return opener ? opener(url) : OpenWithXdgOpen(url);
}

void SetWebPageOpener(WebPageOpenerFunction opener) {
  std::lock_guard lock(g_openerMutex);
  g_opener = std::move(opener);
}

}  // namespace orvane::platform
