#include "platform/identity.h"

#include <algorithm>

#include <windows.h>

#include "platform/env.h"
#include "platform/win32/wide.h"

namespace orv::platform {

namespace {

std::string dns_host_name() {
  DWORD size = 0;
  ::GetComputerNameExW(ComputerNameDnsHostname, nullptr, &size);
  if (size == 0) return {};
  std::wstring name(size, L'\0');
  if (!::GetComputerNameExW(ComputerNameDnsHostname, name.data(), &size)) return {};
  name.resize(size);
  return win::narrow(name);
}

}  // namespace

SystemNames system_names() {
  SystemNames names;
  if (std::string host = dns_host_name(); !host.empty()) names.computers.push_back(std::move(host));
  // Wine names the Unix home and login in variables of its own (Proton's USERNAME is
  // steamuser); the home comes as an NT path, \??\Z:\home\<name>.
  if (auto home = get_env("WINEHOMEDIR"); home && !home->empty()) {
    std::string dos = *home;
    if (dos.starts_with("\\??\\")) dos.erase(0, 4);
    names.homes.push_back(win::widen(dos));
  }
  if (auto user = get_env("WINEUSERNAME"); user && !user->empty()) names.users.push_back(*user);
  return names;
}

std::vector<std::string> code_page_forms(std::string_view text) {
  // A UTF-8 code page writes a text as the program keeps it: no other form.
  if (::GetACP() == CP_UTF8) return {};
  const std::wstring typed = win::widen(text);
  if (typed.empty()) return {};
  std::wstring upper = typed, lower = typed;
  ::CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
  ::CharLowerBuffW(lower.data(), static_cast<DWORD>(lower.size()));
  std::vector<std::string> forms;
  for (const std::wstring& w : {typed, upper, lower}) {
    const int wide_size = static_cast<int>(w.size());
    BOOL defaulted = FALSE;
    const int n =
        ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, w.data(), wide_size, nullptr, 0, nullptr, &defaulted);
    if (n <= 0 || defaulted) continue;
    std::string bytes(static_cast<std::size_t>(n), '\0');
    if (::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, w.data(), wide_size, bytes.data(), n, nullptr,
                              &defaulted) != n ||
        defaulted)
      continue;
    if (std::find(forms.begin(), forms.end(), bytes) == forms.end()) forms.push_back(std::move(bytes));
  }
  return forms;
}

}  // namespace orv::platform
