#pragma once
// Drives the window's real frame without a window: a toolkit context with the theme's fonts,
// frames with the pointer moved and pressed and keys struck, and controls found by their
// labels where the last frame drew them.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>

#include "base/utf8.h"
#include "core/config.h"
#include "core/demo.h"
#include "platform/owned_tree.h"
#include "ui/app.h"
#include "ui/theme/widgets.h"

namespace orv::ui::test {

class FrameDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(1040, 620);
    io.KeyMap[ImGuiKey_Escape] = 27;
    io.KeyMap[ImGuiKey_Enter] = 13;
    io.KeyMap[ImGuiKey_Backspace] = 8;
    io.KeyMap[ImGuiKey_Delete] = 127;
  }
  void TearDown() override {
    app.reset();
    ImGui::DestroyContext();
  }

  // The window with a demo record.
  void open_demo(const std::string& state, std::vector<std::string> args = {}) {
    args.insert(args.begin(), {"orvandel", "--demo", state});
    LauncherConfig config;
    config.install_dir = "/nonexistent/orvandel-dialog-test";
    config.server_url = "http://127.0.0.1:9";
    config.manifest_url = "http://127.0.0.1:9/orvandel/manifest.json";
    app = std::make_unique<LauncherApp>(ctx, config, build_demo_data(state), std::nullopt, args);
  }
  // The window on a real install folder; the server's address refuses every connection.
  // Unless `ask_consent`, an install without a state file gets one in which both first-start
  // questions are answered no, so their dialogs stay away.
  void open_real(const std::filesystem::path& install_dir, std::vector<std::string> args = {},
                 bool ask_consent = false) {
    if (!ask_consent && !std::filesystem::exists(state_path(install_dir))) {
      InstallState answered;
      answered.crash_upload = false;
      answered.logs_upload = false;
      EXPECT_FALSE(save_install_state(answered, install_dir));
    }
    // The settings name the install folder, as a launcher's do once its install has a folder
    // of its own: every writer of the install reads them again before it writes.
    const std::filesystem::path settings = install_dir.parent_path() / SETTINGS_FILE_NAME;
    if (!std::filesystem::exists(settings)) {
      auto folder = platform::OwnedTree::open(settings.parent_path());
      EXPECT_TRUE(folder) << folder.error();
      if (folder) {
        EXPECT_FALSE(
            folder->write_file(SETTINGS_FILE_NAME, "install_dir = '" + path_text(install_dir.filename()) + "'\n"));
      }
    }
    args.insert(args.begin(), "orvandel");
    LauncherConfig config;
    config.install_dir = install_dir;
    config.launcher_dir = install_dir.parent_path();
    config.server_url = "http://127.0.0.1:9";
    config.manifest_url = manifest_url.value_or("http://127.0.0.1:9/orvandel/manifest.json");
    app = std::make_unique<LauncherApp>(ctx, config, std::nullopt, std::nullopt, args);
  }

  // One frame of the whole window with the pointer at `mouse`.
  // Types text into the control that has the keyboard.
  void type(const std::string& text) {
    ImGui::GetIO().AddInputCharactersUTF8(text.c_str());
    frame();
  }

  void frame(ImVec2 mouse = ImVec2(-100, -100), bool down = false, int key = -1) {
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(1040, 620);
    io.DeltaTime = 1.f / 24.f;
    io.MousePos = mouse;
    io.MouseDown[0] = down;
    for (bool& k : io.KeysDown) k = false;
    if (key >= 0) io.KeysDown[key] = true;
    app->before_frame();
    ImGui::NewFrame();
    ctx.begin_frame();
    app->update(ctx);
    ImGui::Render();
  }
  void settle() {
    for (int i = 0; i < 3; ++i) frame();
  }

  // Where the last frame drew the control labelled `label`; fails the test when it did not.
  std::optional<ItemRect> find(const std::string& label) {
    std::optional<ItemRect> r = drawn_item(label);
    EXPECT_TRUE(r) << "no control \"" << label << "\" was drawn";
    return r;
  }
  bool drawn(const std::string& label) { return drawn_item(label).has_value(); }

  // Presses and releases the primary button on the control labelled `label`.
  bool click(const std::string& label) {
    settle();
    const std::optional<ItemRect> r = find(label);
    if (!r) return false;
    const ImVec2 p = r->centre();
    frame(p, false);
    frame(p, true);
    frame(p, false);
    frame();
    return true;
  }
  void strike(int key) {
    frame(ImVec2(-100, -100), false, key);
    frame();
  }

  // Frames until no job runs (at most `seconds`).
  bool wait_idle(double seconds = 20) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (app->is_busy() && std::chrono::steady_clock::now() < until) {
      frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    frame();
    return !app->is_busy();
  }

  // Frames (about 30 a second) until `done` holds, at most `seconds`.
  template <class Fn>
  bool frames_until(Fn done, double seconds = 20) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done() && std::chrono::steady_clock::now() < until) {
      frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    return done();
  }

  GuiContext ctx{nullptr};
  std::unique_ptr<LauncherApp> app;
  std::optional<std::string> manifest_url;  // the real window's manifest address
};

}  // namespace orv::ui::test
