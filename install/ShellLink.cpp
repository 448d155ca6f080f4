/*
 * Turns shortcut fields into desktop entry text and writes it as a user file. MakeShellLink checks
 * the name, builds the text with FormatDesktopEntry, and replaces "<folder>/<name><extension>"
 * with it. A web address becomes a Link entry with a URL. Anything else becomes an Application
 * entry, whose Exec line is built from the quoted target and split arguments and then escaped
 * again as a string value.
 */
#include "install/ShellLink.h"

#include "platform/ChildProcess.h"
#include "platform/PathUtil.h"
#include "platform/UserFiles.h"

namespace orvane {
namespace {

// Escapes of a string value: backslash, and the line breaks that would end it.
std::string EscapeValue(const std::string& text) {
  // A backslash is doubled and a line break becomes the two characters backslash and n, so every
  // value stays on one line.
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  return out;
}

// One argument of Exec: quoted when needed, with the quoting rules of the
// desktop entry format; "%" is doubled since it introduces field codes.
std::string ExecArgument(const std::string& argument) {
  static const std::string kReserved = " \t\n\"'\\><~|&;$*?#()`=";
  bool quote = argument.empty();
  std::string body;
  for (char c : argument) {
    // An empty argument is quoted so it stays a distinct argument, and any reserved character also
    // forces quotes. For example, my app becomes "my app" and 50% becomes 50%% unquoted.
    if (kReserved.find(c) != std::string::npos) quote = true;
    if (c == '"' || c == '`' || c == '$' || c == '\\') body += '\\';
    if (c == '%') body += '%';
    body += c;
  }
  return quote ? "\"" + body + "\"" : body;
}

}  // namespace

bool IsWebAddress(const std::string& target) {
  return target.rfind("http://", 0) == 0 || target.rfind("https://", 0) == 0;
}

std::string FormatDesktopEntry(const std::string& name, const ShellLinkFields& fields) {
  std::string text = "[Desktop Entry]\n";
  if (IsWebAddress(fields.target)) {
    text += "Type=Link\n";
    text += "Name=" + EscapeValue(name) + "\n";
    if (!fields.description.empty()) text += "Comment=" + EscapeValue(fields.description) + "\n";
    text += "URL=" + EscapeValue(fields.target) + "\n";
    if (!fields.icon.empty()) text += "Icon=" + EscapeValue(fields.icon) + "\n";
    return text;
  }
  // Exec is built in two layers: ExecArgument quoting first, then EscapeValue over the whole line.
  // A backslash added while quoting is therefore doubled again in the file.
  std::string exec = ExecArgument(fields.target);
  for (const auto& argument : platform::SplitCommandLine(fields.arguments)) exec += " " + ExecArgument(argument);
  text += "Type=Application\n";
  text += "Name=" + EscapeValue(name) + "\n";
  if (!fields.description.empty()) text += "Comment=" + EscapeValue(fields.description) + "\n";
  text += "Exec=" + EscapeValue(exec) + "\n";
  if (!fields.workingFolder.empty()) text += "Path=" + EscapeValue(fields.workingFolder) + "\n";
  // Without an icon, the target path serves as the icon.
  text += "Icon=" + EscapeValue(fields.icon.empty() ? fields.target : fields.icon) + "\n";
  text += "Terminal=false\n";
  return text;
}

bool MakeShellLink(const std::string& target, const std::string& folder, const std::string& name,
                   const std::string& workingFolder, int /*hotKey*/, const std::string& description,
                   const std::string& icon, const std::string& arguments, int /*showCommand*/) {
  // An empty name, or one containing '/', is refused, since the name becomes a file name inside
  // folder.
  if (name.empty() || name.find('/') != std::string::npos) return false;
  const std::string text = FormatDesktopEntry(name, ShellLinkFields{target, workingFolder, description, icon, arguments});
  const std::string path = platform::PathAppend(folder, name + kShortcutExtension);
  // hotKey and showCommand have no effect; the file is written with mode 0755.
  return platform::ReplaceUserFile(path, text, 0755);
}

}  // namespace orvane
