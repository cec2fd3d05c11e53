#pragma once
// Standard output and standard error. The Windows launcher is a windowed program: started
// from a command prompt, it has neither until it takes the prompt's console, which it does
// at its first write; redirected (a pipe, a file), it writes there as a console program
// would. Text shown on a console goes as UTF-16, so non-ASCII paths read right.
#include <string_view>

namespace orv::platform {

enum class StdStream { Out, Err };

// Writes `text` (UTF-8) in one piece; a failed write is ignored.
void write_std(StdStream stream, std::string_view text);

}  // namespace orv::platform
