#include "platform/std_streams.h"

#include <cstdio>

namespace orv::platform {

void write_std(StdStream stream, std::string_view text) {
  std::FILE* f = stream == StdStream::Out ? stdout : stderr;
  (void)std::fwrite(text.data(), 1, text.size(), f);
  (void)std::fflush(f);
}

}  // namespace orv::platform
