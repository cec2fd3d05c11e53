#pragma once
// What a text entry of an archive carries once scrubbed: a log's bytes in the encoding the
// file has, the entry's own name, and the texts of a JSON summary.
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "reports/discovery.h"
#include "reports/scrubber.h"

namespace orv {

// Whether bytes read from `offset` of a file are UTF-16 (little-endian) text, as Mod Engine 3
// may write its log: a byte-order mark at the file's start, or, without one, the zero bytes
// that ASCII characters leave at every odd position of the file and none at the even ones.
bool is_utf16le_text(std::string_view bytes, std::uint64_t offset);

// A log's entry: a cut tail begins after its first line break (the line it starts in the
// middle of is dropped), the text is scrubbed (scrub_bytes), and UTF-16 text is written back
// as UTF-16 (its byte-order mark kept), so that the entry reads as the file did.
std::string scrubbed_log_entry(const Scrubber& scrubber, const TailBytes& tail);

// Every text in a JSON value scrubbed (keys are the program's own and stay).
void scrub_json_texts(const Scrubber& scrubber, nlohmann::json& value);

}  // namespace orv
