#pragma once
// The one progress record of long work, shared by the window and the job worker.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace orv {

struct ProgressSnapshot {
  std::optional<std::string> label;
  std::string detail;
  std::uint64_t done = 0;
  std::uint64_t total = 0;
};

class JobProgress {
 public:
  // Starts a phase: label, detail, done 0 and total together.
  void start_phase(std::string label, std::string detail, std::uint64_t total);
  void set_detail(std::string detail);
  void relabel(std::string label);
  void add_done(std::uint64_t bytes);
  void clear();  // ends the job: label cleared, the rest keeps its last values
  ProgressSnapshot snapshot() const;

 private:
  mutable std::mutex mu_;
  ProgressSnapshot s_;
};

using JobProgressRef = std::shared_ptr<JobProgress>;

JobProgressRef new_job_progress();
inline void set_progress_detail(const JobProgressRef& p, std::string text) { p->set_detail(std::move(text)); }
inline void relabel_progress(const JobProgressRef& p, std::string text) { p->relabel(std::move(text)); }

}  // namespace orv
