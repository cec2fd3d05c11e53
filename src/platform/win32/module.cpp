#include "platform/module.h"

#include <windows.h>

#include "platform/win32/wide.h"

namespace orv::platform {

struct LoadedModule::Impl {
  HMODULE handle = nullptr;
};

LoadedModule::LoadedModule(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
LoadedModule::LoadedModule(LoadedModule&&) noexcept = default;
LoadedModule& LoadedModule::operator=(LoadedModule&&) noexcept = default;
LoadedModule::~LoadedModule() = default;

void* LoadedModule::symbol(const char* name) const {
  return reinterpret_cast<void*>(::GetProcAddress(impl_->handle, name));
}

Result<LoadedModule> load_module(const std::filesystem::path& file) {
  HMODULE handle = ::LoadLibraryExW(file.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!handle) return err(win::win_error_text(::GetLastError()));
  auto impl = std::make_unique<LoadedModule::Impl>();
  impl->handle = handle;
  return LoadedModule(std::move(impl));
}

}  // namespace orv::platform
