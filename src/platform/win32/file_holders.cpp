#include "platform/file_holders.h"

#include <algorithm>
#include <vector>

#include <windows.h>
#include <restartmanager.h>

#include "base/ascii.h"
#include "platform/win32/reparse.h"
#include "platform/win32/wide.h"

namespace orv::platform {

namespace fs = std::filesystem;

std::vector<FileHolder> programs_holding(const std::vector<fs::path>& files) {
  std::vector<FileHolder> out;
  if (files.empty()) return out;
  DWORD session = 0;
  WCHAR key[CCH_RM_SESSION_KEY + 1] = {};
  if (RmStartSession(&session, 0, key) != ERROR_SUCCESS) return out;
  std::vector<std::wstring> names;
  for (const auto& f : files) names.push_back(f.wstring());
  std::vector<LPCWSTR> ptrs;
  for (const auto& n : names) ptrs.push_back(n.c_str());
  if (RmRegisterResources(session, static_cast<UINT>(ptrs.size()), ptrs.data(), 0, nullptr, 0, nullptr) !=
      ERROR_SUCCESS) {
    RmEndSession(session);
    return out;
  }
  // The list can grow between calls: ask again with the room it names, four calls at most.
  std::vector<RM_PROCESS_INFO> info;
  UINT needed = 0, have = 0;
  DWORD reasons = 0;
  DWORD rc = ERROR_MORE_DATA;
  for (int call = 0; call < 4; ++call) {
    have = static_cast<UINT>(info.size());
    rc = RmGetList(session, &needed, &have, info.empty() ? nullptr : info.data(), &reasons);
    if (rc != ERROR_MORE_DATA) break;
    info.resize(needed + 2);
  }
  if (rc == ERROR_SUCCESS) {
    for (UINT i = 0; i < have && i < info.size(); ++i) {
      const auto& p = info[i];
      std::size_t len = 0;
      while (len < CCH_RM_MAX_APP_NAME + 1 && p.strAppName[len]) ++len;
      out.push_back({win::narrow(std::wstring_view(p.strAppName, len)), p.Process.dwProcessId});
    }
  }
  RmEndSession(session);
  return out;
}

bool is_link(const fs::path& path) {
  DWORD attrs = GetFileAttributesW(path.c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && win::entry_kind(path, attrs) == EntryKind::Link;
}

CloseAttempt close_process(std::uint32_t pid, std::string_view expected_name, std::chrono::milliseconds wait) {
  HANDLE h = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE, pid);
  if (!h) {
    DWORD e = GetLastError();
    if (e == ERROR_INVALID_PARAMETER) return {CloseStatus::Gone, ""};
    return {CloseStatus::OpenRefused, win::win_error_text(e)};
  }
  std::vector<wchar_t> buf(1024);
  DWORD size = static_cast<DWORD>(buf.size());
  if (!QueryFullProcessImageNameW(h, 0, buf.data(), &size)) {
    CloseHandle(h);
    return {CloseStatus::NoPath, ""};
  }
  std::string name = win::narrow(fs::path(std::wstring(buf.data(), size)).filename().wstring());
  if (!ascii_iequals(name, expected_name)) {
    CloseHandle(h);
    return {CloseStatus::OtherProgram, ""};
  }
  if (!TerminateProcess(h, 1)) {
    DWORD e = GetLastError();
    CloseHandle(h);
    return {CloseStatus::TerminateRefused, win::win_error_text(e)};
  }
  DWORD r = WaitForSingleObject(h, static_cast<DWORD>(wait.count()));
  CloseHandle(h);
  return {r == WAIT_OBJECT_0 ? CloseStatus::Closed : CloseStatus::StillRunning, ""};
}

}  // namespace orv::platform
