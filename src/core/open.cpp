#include "core/open.h"

#include <system_error>

#include "base/ascii.h"
#include "base/utf8.h"
#include "platform/shell.h"

namespace orv {

namespace {

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && ascii_iequals(text.substr(0, prefix.size()), prefix);
}

}  // namespace

Result<std::string> open_in_notepad(const fs::path& file, const std::string& missing_text) {
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(file, ec)) && !fs::exists(file, ec)) return err(missing_text);
  if (MaybeError e = platform::start_text_editor(file)) return err("could not start Notepad: " + *e);
  return "Opened " + path_text(file.filename()) + " in Notepad";
}

bool is_openable_address(std::string_view address) {
  if (address == "steam://open/main") return true;
  const bool web = (starts_with_ignoring_case(address, "https://") && address.size() > 8) ||
                   (starts_with_ignoring_case(address, "http://") && address.size() > 7);
  if (!web) return false;
  // Spaces and control characters have no place in an address and could split it
  // into several arguments on the way to the browser.
  for (char c : address)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
  return true;
}

void open_url(std::string_view address) {
  if (is_openable_address(address)) platform::open_address(address);
}

void open_folder(const fs::path& folder) { platform::open_folder_native(folder); }

}  // namespace orv
