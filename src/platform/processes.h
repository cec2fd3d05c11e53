#pragma once
// The running processes as the system lists them.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv::platform {

struct ProcessEntry {
  std::string name;                           // the executable's file name
  std::optional<std::filesystem::path> path;  // its full path, when the process can be queried
  std::uint32_t pid = 0;
  bool operator==(const ProcessEntry&) const = default;
};

// Every process in the order of the system's snapshot; none when no snapshot can be taken.
// Windows: a Toolhelp snapshot with QueryFullProcessImageNameW; Linux: /proc.
std::optional<std::vector<ProcessEntry>> process_snapshot();

// Whether the system's process filter lists a process of this executable name (Windows:
// `tasklist /FI "IMAGENAME eq {name}" /NH`; Linux: the snapshot, names compared
// without regard to ASCII case). False when the filter cannot be run.
bool process_filter_lists(std::string_view image_name);

}  // namespace orv::platform
