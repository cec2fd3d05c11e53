#pragma once
// Screenshot mode: when to ask the window for a picture and where it goes.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orv::ui {

inline constexpr std::uint32_t FOLDER_PICTURES = 48;

// A path that ends with "/" or "\" names a folder of frames; anything else one picture.
bool screenshot_names_folder(std::string_view path);
// Whether this frame asks for a picture: more than 30 frames drawn, the clock at
// 2 s (plus 1/12 s per picture taken in folder mode), and no picture awaited.
bool screenshot_due(std::uint32_t frames, std::uint32_t taken, double t, bool folder, bool awaiting);
// Where picture n goes: in folder mode the folder joined with "frame_{:03}.png".
std::filesystem::path screenshot_target(std::string_view path, bool folder, std::uint32_t n);
// Whether the window closes after `taken` pictures have been handled.
bool screenshot_finished(std::uint32_t taken, bool folder);

}  // namespace orv::ui
