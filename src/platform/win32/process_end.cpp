#include "platform/process_end.h"

#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>
#include <winternl.h>

#include "platform/win32/wide.h"

namespace orv::platform {

namespace {

class ProcessHandle {
 public:
  explicit ProcessHandle(HANDLE h = nullptr) : h_(h) {}
  ~ProcessHandle() {
    if (h_) ::CloseHandle(h_);
  }
  ProcessHandle(ProcessHandle&& other) noexcept : h_(other.h_) { other.h_ = nullptr; }
  ProcessHandle& operator=(ProcessHandle&&) = delete;
  ProcessHandle(const ProcessHandle&) = delete;
  ProcessHandle& operator=(const ProcessHandle&) = delete;
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

struct HeldProcess {
  std::uint32_t pid = 0;
  ProcessHandle handle;
};

std::optional<std::filesystem::path> image_of(HANDLE process) {
  std::wstring buf(32768, L'\0');
  DWORD size = static_cast<DWORD>(buf.size());
  if (!::QueryFullProcessImageNameW(process, 0, buf.data(), &size)) return std::nullopt;
  buf.resize(size);
  return std::filesystem::path(buf);
}

// A process's command line: asked of the system where it answers (Windows 8.1 and later), else
// read from the process's own parameters block, which is where the system keeps it (Wine
// answers only that way).
std::optional<std::wstring> command_line_of(HANDLE process) {
  constexpr auto COMMAND_LINE_INFORMATION = static_cast<PROCESSINFOCLASS>(60);  // ProcessCommandLineInformation
  // Room for the longest command line Windows takes (32,767 characters) behind its header.
  std::vector<ULONGLONG> buf((sizeof(UNICODE_STRING) + 65536) / sizeof(ULONGLONG) + 1);
  ULONG size = 0;
  if (NT_SUCCESS(::NtQueryInformationProcess(process, COMMAND_LINE_INFORMATION, buf.data(),
                                             static_cast<ULONG>(buf.size() * sizeof(ULONGLONG)), &size))) {
    const auto* line = reinterpret_cast<const UNICODE_STRING*>(buf.data());
    return std::wstring(line->Buffer, line->Length / sizeof(wchar_t));
  }
  PROCESS_BASIC_INFORMATION basic{};
  if (!NT_SUCCESS(::NtQueryInformationProcess(process, ProcessBasicInformation, &basic, sizeof basic, &size)))
    return std::nullopt;
  PEB peb{};
  RTL_USER_PROCESS_PARAMETERS parameters{};
  SIZE_T read = 0;
  if (!::ReadProcessMemory(process, basic.PebBaseAddress, &peb, sizeof peb, &read) || read != sizeof peb)
    return std::nullopt;
  if (!::ReadProcessMemory(process, peb.ProcessParameters, &parameters, sizeof parameters, &read) ||
      read != sizeof parameters)
    return std::nullopt;
  std::wstring line(parameters.CommandLine.Length / sizeof(wchar_t), L'\0');
  if (!::ReadProcessMemory(process, parameters.CommandLine.Buffer, line.data(), line.size() * sizeof(wchar_t), &read) ||
      read != line.size() * sizeof(wchar_t))
    return std::nullopt;
  return line;
}

// The arguments after the program's name, split as the C runtime splits them.
std::optional<std::vector<std::string>> arguments_of(HANDLE process) {
  const std::optional<std::wstring> line = command_line_of(process);
  if (!line || line->empty()) return std::nullopt;
  int n = 0;
  wchar_t** argv = ::CommandLineToArgvW(line->c_str(), &n);
  if (!argv) return std::nullopt;
  std::vector<std::string> args;
  for (int i = 1; i < n; ++i) args.push_back(win::narrow(argv[i]));
  ::LocalFree(argv);
  return args;
}

std::vector<HeldProcess> held_picked(const ProcessPick& pick, DWORD extra_rights) {
  std::vector<HeldProcess> out;
  HANDLE snap = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return out;
  DWORD rights = PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE | extra_rights;
  if (pick.args) rights |= PROCESS_VM_READ;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL ok = ::Process32FirstW(snap, &entry); ok; ok = ::Process32NextW(snap, &entry)) {
    if (entry.th32ProcessID == ::GetCurrentProcessId() || entry.th32ProcessID == 0) continue;
    // Held first: what is asked of it afterwards is about this process as long as it has not
    // ended before the asking is done.
    ProcessHandle handle(::OpenProcess(rights, FALSE, entry.th32ProcessID));
    if (!handle.get()) continue;
    const std::optional<std::filesystem::path> image = image_of(handle.get());
    if (!image || !pick.image || !pick.image(*image)) continue;
    if (pick.args) {
      const std::optional<std::vector<std::string>> args = arguments_of(handle.get());
      if (!args || *args != *pick.args) continue;
    }
    if (::WaitForSingleObject(handle.get(), 0) == WAIT_OBJECT_0) continue;
    out.push_back(HeldProcess{entry.th32ProcessID, std::move(handle)});
  }
  ::CloseHandle(snap);
  return out;
}

}  // namespace

std::vector<std::uint32_t> picked_processes(const ProcessPick& pick) {
  std::vector<std::uint32_t> ids;
  for (const HeldProcess& p : held_picked(pick, 0)) ids.push_back(p.pid);
  return ids;
}

std::vector<std::uint32_t> end_picked_processes(const ProcessPick& pick, std::chrono::milliseconds wait) {
  std::vector<HeldProcess> held = held_picked(pick, PROCESS_TERMINATE);
  for (const HeldProcess& p : held) (void)::TerminateProcess(p.handle.get(), 1);
  const auto deadline = std::chrono::steady_clock::now() + wait;
  std::vector<std::uint32_t> running;
  for (const HeldProcess& p : held) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    const DWORD ms = left.count() > 0 ? static_cast<DWORD>(left.count()) : 0;
    if (::WaitForSingleObject(p.handle.get(), ms) != WAIT_OBJECT_0) running.push_back(p.pid);
  }
  return running;
}

}  // namespace orv::platform
