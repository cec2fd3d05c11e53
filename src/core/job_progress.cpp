#include "core/job_progress.h"

namespace orv {

void JobProgress::start_phase(std::string label, std::string detail, std::uint64_t total) {
  std::lock_guard lock(mu_);
  s_.label = std::move(label);
  s_.detail = std::move(detail);
  s_.done = 0;
  s_.total = total;
}

void JobProgress::set_detail(std::string detail) {
  std::lock_guard lock(mu_);
  if (s_.label) s_.detail = std::move(detail);
}

void JobProgress::relabel(std::string label) {
  std::lock_guard lock(mu_);
  if (s_.label) s_.label = std::move(label);
}

void JobProgress::add_done(std::uint64_t bytes) {
  std::lock_guard lock(mu_);
  if (s_.label) s_.done += bytes;
}

void JobProgress::clear() {
  std::lock_guard lock(mu_);
  s_.label.reset();
}

ProgressSnapshot JobProgress::snapshot() const {
  std::lock_guard lock(mu_);
  return s_;
}

JobProgressRef new_job_progress() { return std::make_shared<JobProgress>(); }

}  // namespace orv
