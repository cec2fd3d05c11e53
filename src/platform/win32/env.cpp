#include "platform/env.h"

#include <windows.h>

#include "platform/win32/wide.h"

namespace orv::platform {

std::optional<std::string> get_env(std::string_view name) {
  std::wstring wname = win::widen(name);
  DWORD n = GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
  if (n == 0) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string();
  }
  std::wstring buf(n, L'\0');
  DWORD got = GetEnvironmentVariableW(wname.c_str(), buf.data(), n);
  buf.resize(got);
  return win::narrow(buf);
}

void set_env(std::string_view name, std::string_view value) {
  SetEnvironmentVariableW(win::widen(name).c_str(), win::widen(value).c_str());
}

void unset_env(std::string_view name) { SetEnvironmentVariableW(win::widen(name).c_str(), nullptr); }

}  // namespace orv::platform
