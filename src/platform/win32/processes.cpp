#include "platform/processes.h"

#include <chrono>

#include <windows.h>
#include <tlhelp32.h>

#include "base/ascii.h"
#include "platform/child_process.h"
#include "platform/win32/system_programs.h"
#include "platform/win32/wide.h"

namespace orv::platform {

std::optional<std::vector<ProcessEntry>> process_snapshot() {
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return std::nullopt;
  std::vector<ProcessEntry> out;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL ok = Process32FirstW(snap, &entry); ok; ok = Process32NextW(snap, &entry)) {
    ProcessEntry e;
    std::size_t len = 0;
    while (len < MAX_PATH && entry.szExeFile[len] != L'\0') ++len;
    e.name = win::narrow(std::wstring_view(entry.szExeFile, len));
    e.pid = entry.th32ProcessID;
    if (HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID)) {
      wchar_t buf[1024];
      DWORD size = 1024;
      if (QueryFullProcessImageNameW(h, 0, buf, &size)) e.path = std::filesystem::path(std::wstring(buf, size));
      CloseHandle(h);
    }
    out.push_back(std::move(e));
  }
  CloseHandle(snap);
  return out;
}

bool process_filter_lists(std::string_view image_name) {
  const Result<std::filesystem::path> tasklist = win::system_program(L"tasklist.exe");
  if (!tasklist) return false;
  auto r =
      run_capture(*tasklist, {"/FI", "IMAGENAME eq " + std::string(image_name), "/NH"}, std::chrono::seconds(15), true);
  if (!r) return false;
  return ascii_lower(r->out).find(ascii_lower(image_name)) != std::string::npos;
}

}  // namespace orv::platform
