#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include "core/result.h"
#include "install/job_progress.h"
namespace orv {
MaybeError download_file(const std::string& url, const std::filesystem::path& dest, const std::string& sha256, const JobProgressRef& progress);
Result<std::string> sha256_file(const std::filesystem::path& path);
std::string with_cache_buster(std::string_view url, std::string_view digest);
}
