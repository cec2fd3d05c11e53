#pragma once
// Loading a library of the program's own at run time and finding a function in it
// (dlopen on Linux, LoadLibraryW elsewhere): parts that only some runs need stay out of
// the others' start-up.
#include <filesystem>
#include <memory>
#include <string>

#include "base/result.h"

namespace orv::platform {

class LoadedModule {
 public:
  struct Impl;
  explicit LoadedModule(std::unique_ptr<Impl> impl);
  LoadedModule(LoadedModule&&) noexcept;
  LoadedModule& operator=(LoadedModule&&) noexcept;
  ~LoadedModule();  // the module stays loaded for the rest of the run

  // The address of an exported function; none when the module has no such name.
  void* symbol(const char* name) const;

 private:
  std::unique_ptr<Impl> impl_;
};

// Loads the module with every reference resolved at once; the error is the system's.
Result<LoadedModule> load_module(const std::filesystem::path& file);

}  // namespace orv::platform
