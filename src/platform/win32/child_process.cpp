#include "platform/child_process.h"

#include <thread>

#include <windows.h>

#include "base/utf8.h"
#include "platform/win32/wide.h"

namespace orv::platform {

struct ChildProcess::Impl {
  HANDLE process = nullptr;
  DWORD pid = 0;
  std::optional<int> exit_code;
  ~Impl() {
    if (process) CloseHandle(process);
  }
};

namespace {

std::wstring command_line(const ChildOptions& o) {
  std::string line = quote_windows_arg(path_text(o.program));
  for (auto& a : o.args) line += " " + quote_windows_arg(a);
  return win::widen(line);
}

HANDLE open_for_child(const fs::path& p) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  return CreateFileW(p.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &sa,
                     CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

HANDLE open_null(DWORD access) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  return CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0, nullptr);
}

struct Started {
  HANDLE process = nullptr;
  DWORD pid = 0;
  DWORD error = 0;
};

// Starts the child with the three given standard handles (inheritable), only those inherited.
// With a job the child starts suspended, joins it and only then runs, so it never runs outside.
Started start(const ChildOptions& o, HANDLE in, HANDLE out, HANDLE errh, HANDLE job = nullptr) {
  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof si;
  si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  si.StartupInfo.hStdInput = in;
  si.StartupInfo.hStdOutput = out;
  si.StartupInfo.hStdError = errh;
  HANDLE handles[3];
  int nh = 0;
  for (HANDLE h : {in, out, errh}) {
    if (!h || h == INVALID_HANDLE_VALUE) continue;
    bool dup = false;
    for (int i = 0; i < nh; ++i) dup |= handles[i] == h;
    if (!dup) handles[nh++] = h;
  }
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<char> attr_buf(size);
  auto* attrs = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attr_buf.data());
  bool have_list = InitializeProcThreadAttributeList(attrs, 1, 0, &size) &&
                   (nh == 0 || UpdateProcThreadAttribute(attrs, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles,
                                                         nh * sizeof(HANDLE), nullptr, nullptr));
  if (have_list) si.lpAttributeList = attrs;
  DWORD flags = CREATE_UNICODE_ENVIRONMENT | (have_list ? EXTENDED_STARTUPINFO_PRESENT : 0);
  if (o.no_window) flags |= CREATE_NO_WINDOW;
  if (o.detached) flags |= CREATE_NEW_PROCESS_GROUP | (o.no_window ? 0 : DETACHED_PROCESS);
  if (job) flags |= CREATE_SUSPENDED;
  std::wstring cmd = command_line(o);
  std::wstring cwd = o.cwd ? o.cwd->wstring() : std::wstring();
  std::wstring app;
  // A bare name is searched on PATH by CreateProcessW when no application name is given.
  PROCESS_INFORMATION pi{};
  BOOL ok = CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, nh > 0 ? TRUE : FALSE, flags, nullptr,
                           cwd.empty() ? nullptr : cwd.c_str(), &si.StartupInfo, &pi);
  Started s;
  if (!ok) {
    s.error = GetLastError();
  } else {
    // A process that may not join (its own job forbids it) still runs, only without the tie.
    if (job) {
      AssignProcessToJobObject(job, pi.hProcess);
      ResumeThread(pi.hThread);
    }
    CloseHandle(pi.hThread);
    s.process = pi.hProcess;
    s.pid = pi.dwProcessId;
  }
  if (have_list) DeleteProcThreadAttributeList(attrs);
  return s;
}

// A job whose processes end when its last handle closes: held by this process alone (the handle
// is not inherited), so a helper we wait for ends with us, even when we are killed.
HANDLE job_ending_with_us() {
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (!job) return nullptr;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
    CloseHandle(job);
    return nullptr;
  }
  return job;
}

}  // namespace

ChildProcess::ChildProcess(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ChildProcess::ChildProcess(ChildProcess&&) noexcept = default;
ChildProcess& ChildProcess::operator=(ChildProcess&&) noexcept = default;
ChildProcess::~ChildProcess() = default;

std::uint32_t ChildProcess::pid() const { return impl_->pid; }

std::optional<int> ChildProcess::try_wait() { return wait_for(std::chrono::milliseconds(0)); }

std::optional<int> ChildProcess::wait_for(std::chrono::milliseconds timeout) {
  if (impl_->exit_code) return impl_->exit_code;
  DWORD r = WaitForSingleObject(impl_->process, static_cast<DWORD>(timeout.count()));
  if (r != WAIT_OBJECT_0) return std::nullopt;
  DWORD code = 0;
  GetExitCodeProcess(impl_->process, &code);
  impl_->exit_code = static_cast<int>(code);
  return impl_->exit_code;
}

int ChildProcess::wait() {
  if (impl_->exit_code) return *impl_->exit_code;
  WaitForSingleObject(impl_->process, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(impl_->process, &code);
  impl_->exit_code = static_cast<int>(code);
  return *impl_->exit_code;
}

bool ChildProcess::kill() {
  if (impl_->exit_code) return false;
  return TerminateProcess(impl_->process, 1) != 0;
}

Result<ChildProcess, FileError> spawn_child(const ChildOptions& o) {
  HANDLE in = open_null(GENERIC_READ);
  HANDLE out = nullptr, errh = nullptr;
  bool own_out = false, own_err = false;
  if (o.stdout_file) {
    out = open_for_child(*o.stdout_file);
    own_out = true;
  } else if (o.detached || o.no_window || o.null_output) {
    out = open_null(GENERIC_WRITE);
    own_out = true;
  } else {
    out = GetStdHandle(STD_OUTPUT_HANDLE);
    SetHandleInformation(out, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  }
  if (o.stderr_file) {
    errh = open_for_child(*o.stderr_file);
    own_err = true;
  } else if (o.detached || o.no_window || o.null_output) {
    errh = open_null(GENERIC_WRITE);
    own_err = true;
  } else {
    errh = GetStdHandle(STD_ERROR_HANDLE);
    SetHandleInformation(errh, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  }
  if ((o.stdout_file && out == INVALID_HANDLE_VALUE) || (o.stderr_file && errh == INVALID_HANDLE_VALUE)) {
    DWORD e = GetLastError();
    for (HANDLE h : {in, out, errh})
      if (h && h != INVALID_HANDLE_VALUE && (h == in || (h == out && own_out) || (h == errh && own_err)))
        CloseHandle(h);
    return FileError{o.stdout_file && out == INVALID_HANDLE_VALUE ? *o.stdout_file : *o.stderr_file,
                     win::win_error_text(e)};
  }
  Started s = start(o, in, out, errh);
  if (in && in != INVALID_HANDLE_VALUE) CloseHandle(in);
  if (own_out && out && out != INVALID_HANDLE_VALUE) CloseHandle(out);
  if (own_err && errh && errh != INVALID_HANDLE_VALUE) CloseHandle(errh);
  if (!s.process) return FileError{o.program, win::win_error_text(s.error)};
  auto impl = std::make_unique<ChildProcess::Impl>();
  impl->process = s.process;
  impl->pid = s.pid;
  return ChildProcess(std::move(impl));
}

Result<Captured> run_capture(const fs::path& program, const std::vector<std::string>& args,
                             std::chrono::milliseconds timeout, bool no_window) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE out_r, out_w, err_r, err_w;
  if (!CreatePipe(&out_r, &out_w, &sa, 0)) return err(path_text(program) + ": " + win::win_error_text(GetLastError()));
  if (!CreatePipe(&err_r, &err_w, &sa, 0)) {
    CloseHandle(out_r);
    CloseHandle(out_w);
    return err(path_text(program) + ": " + win::win_error_text(GetLastError()));
  }
  SetHandleInformation(out_r, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(err_r, HANDLE_FLAG_INHERIT, 0);
  ChildOptions o;
  o.program = program;
  o.args = args;
  o.no_window = no_window;
  HANDLE in = open_null(GENERIC_READ);
  // Left behind by a killed launcher, a helper such as tasklist would hold on to what it
  // inherited (under Wine: the console the launcher was started from) long after.
  HANDLE job = job_ending_with_us();
  Started s = start(o, in, out_w, err_w, job);
  CloseHandle(in);
  CloseHandle(out_w);
  CloseHandle(err_w);
  if (!s.process) {
    if (job) CloseHandle(job);
    CloseHandle(out_r);
    CloseHandle(err_r);
    return err(path_text(program) + ": " + win::win_error_text(s.error));
  }
  Captured c;
  auto reader = [](HANDLE h, std::string* dest) {
    char buf[4096];
    DWORD got = 0;
    while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0) dest->append(buf, got);
  };
  std::thread t_out(reader, out_r, &c.out);
  std::thread t_err(reader, err_r, &c.err);
  auto impl = std::make_unique<ChildProcess::Impl>();
  impl->process = s.process;
  impl->pid = s.pid;
  ChildProcess child(std::move(impl));
  auto code = child.wait_for(timeout);
  if (!code) {
    child.kill();
    child.wait();
  }
  t_out.join();
  t_err.join();
  CloseHandle(out_r);
  CloseHandle(err_r);
  if (job) CloseHandle(job);
  if (!code) return err(path_text(program) + ": timed out");
  c.exit_code = *code;
  return c;
}

}  // namespace orv::platform
