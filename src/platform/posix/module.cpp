#include "platform/module.h"

#include <dlfcn.h>

namespace orv::platform {

struct LoadedModule::Impl {
  void* handle = nullptr;
};

LoadedModule::LoadedModule(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
LoadedModule::LoadedModule(LoadedModule&&) noexcept = default;
LoadedModule& LoadedModule::operator=(LoadedModule&&) noexcept = default;
LoadedModule::~LoadedModule() = default;

void* LoadedModule::symbol(const char* name) const { return ::dlsym(impl_->handle, name); }

Result<LoadedModule> load_module(const std::filesystem::path& file) {
  void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = ::dlerror();
    return err(std::string(why ? why : "the module could not be loaded"));
  }
  auto impl = std::make_unique<LoadedModule::Impl>();
  impl->handle = handle;
  return LoadedModule(std::move(impl));
}

}  // namespace orv::platform
