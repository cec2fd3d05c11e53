// The shared progress record of long work.
#include "core/job_progress.h"

#include <thread>

#include <gtest/gtest.h>

namespace orv {
namespace {

TEST(JobProgress, StartsWithNothingInProgress) {
  auto p = new_job_progress();
  auto s = p->snapshot();
  EXPECT_FALSE(s.label);
  EXPECT_EQ(s.detail, "");
  EXPECT_EQ(s.done, 0u);
  EXPECT_EQ(s.total, 0u);
}

TEST(JobProgress, ChangesWithoutALabelAreIgnored) {
  auto p = new_job_progress();
  set_progress_detail(p, "mod/regulation.bin");
  relabel_progress(p, "Installing Core");
  p->add_done(100);
  auto s = p->snapshot();
  EXPECT_FALSE(s.label);
  EXPECT_EQ(s.detail, "");
  EXPECT_EQ(s.done, 0u);

  // After a job has ended, its last values stay and nothing changes them.
  p->start_phase("Downloading Core", "part 1 of 2", 1000);
  p->add_done(400);
  p->clear();
  set_progress_detail(p, "other");
  relabel_progress(p, "Other");
  p->add_done(50);
  s = p->snapshot();
  EXPECT_FALSE(s.label);
  EXPECT_EQ(s.detail, "part 1 of 2");
  EXPECT_EQ(s.done, 400u);
  EXPECT_EQ(s.total, 1000u);
}

TEST(JobProgress, PhaseSetsEveryFieldTogether) {
  auto p = new_job_progress();
  p->start_phase("Checking Core", "12 files", 5000);
  p->add_done(1200);
  set_progress_detail(p, "mod/a.dll");
  relabel_progress(p, "Installing Core");
  auto s = p->snapshot();
  EXPECT_EQ(s.label, "Installing Core");
  EXPECT_EQ(s.detail, "mod/a.dll");
  EXPECT_EQ(s.done, 1200u);
  EXPECT_EQ(s.total, 5000u);

  // A new phase starts its count again; a phase without a byte total keeps 0.
  p->start_phase("Unpacking", "", 0);
  s = p->snapshot();
  EXPECT_EQ(s.label, "Unpacking");
  EXPECT_EQ(s.detail, "");
  EXPECT_EQ(s.done, 0u);
  EXPECT_EQ(s.total, 0u);
}

TEST(JobProgress, WorkerAndReaderShareOneRecord) {
  auto p = new_job_progress();
  p->start_phase("Downloading Core", "mod.bin", 64 * 100000);
  std::thread worker([p] {
    for (int i = 0; i < 100000; ++i) p->add_done(64);
  });
  std::uint64_t last = 0;
  bool monotonic = true;
  for (int i = 0; i < 1000; ++i) {
    auto s = p->snapshot();
    monotonic &= s.done >= last;
    last = s.done;
  }
  worker.join();
  EXPECT_TRUE(monotonic);
  EXPECT_EQ(p->snapshot().done, 64u * 100000);
}

}  // namespace
}  // namespace orv
