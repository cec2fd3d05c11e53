#pragma once
// Running a program the way a player's shell does, outside the job that ties run_capture's
// children to the test: once the program ends, that job ends whatever it left running (a
// command that deletes the launcher a moment later, Notepad) with it.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "platform/child_process.h"

namespace orv::test {

// Runs `program` with `args`, its standard output into `out_file`, and waits up to `limit`
// for its end: the exit code and what it wrote.
inline Result<platform::Captured> run_outside_job(const std::filesystem::path& program,
                                                  const std::vector<std::string>& args,
                                                  const std::filesystem::path& out_file, std::chrono::seconds limit) {
  platform::ChildOptions o;
  o.program = program;
  o.args = args;
  o.no_window = true;
  o.stdout_file = out_file;
  auto child = platform::spawn_child(o);
  if (!child) return err(child.error().text());
  const std::optional<int> code = child->wait_for(limit);
  if (!code) return err(std::string("the launcher did not end"));
  std::ifstream in(out_file, std::ios::binary);
  platform::Captured c;
  c.exit_code = *code;
  c.out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return c;
}

}  // namespace orv::test
