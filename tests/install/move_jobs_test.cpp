// The Relocate and Uninstall jobs: what the worker hands back to the window.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "install/job.h"
#include "install/relocate_fixture.h"

namespace orv {
namespace {

using test::write_bytes;

class MoveJobs : public test::MoveWorld {
 protected:
  void SetUp() override {
    MoveWorld::SetUp();
    make_install();
  }
  // The jobs ask the system whether the game runs; a stand-in game of another test on
  // this machine lives for a few seconds, so a refusal is tried again.
  JobResult run(const Job& job) {
    for (int attempt = 0;; ++attempt) {
      JobInputs in{config(), state, std::nullopt, new_job_progress(), nullptr};
      JobResult r = run_job(job, std::move(in));
      const bool refused = r.status && r.status->text.rfind("Close Nightreign", 0) == 0;
      if (!refused || attempt == 40) return r;
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
  }
};

TEST_F(MoveJobs, RelocateHandsBackTheNewFolder) {
  const fs::path to = tmp / "new";
  JobResult r = run(job::Relocate{to, false});
  ASSERT_TRUE(r.status);
  EXPECT_EQ(r.status->text, "Moved Orvandel to " + path_text(to) + ".");
  EXPECT_EQ(r.status->colour, note_colour::success);
  EXPECT_EQ(r.reload_dir, to);
  EXPECT_FALSE(r.close);

  // A failure is a red note and nothing to reload.
  r = run(job::Relocate{"relative", true});
  ASSERT_TRUE(r.status);
  EXPECT_EQ(r.status->text, "Pick a full folder path.");
  EXPECT_EQ(r.status->colour, note_colour::error);
  EXPECT_FALSE(r.reload_dir);
}

TEST_F(MoveJobs, UninstallReloadsTheSameFolder) {
  JobResult r = run(job::Uninstall{false, false});
  ASSERT_TRUE(r.status);
  EXPECT_EQ(r.status->text.rfind("Orvandel was removed.", 0), 0u) << r.status->text;
  EXPECT_EQ(r.status->colour, note_colour::success);
  EXPECT_EQ(r.reload_dir, install);
  EXPECT_FALSE(r.close);
}

}  // namespace
}  // namespace orv
