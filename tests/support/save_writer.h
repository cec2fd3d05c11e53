#pragma once
// Builds save containers in the game's format for tests: BND4 header, entry headers,
// UTF-16LE names and AES-128-CBC entries whose payload ends in the body's MD5.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orv::test {

struct SaveEntrySpec {
  std::string name;  // ASCII
  std::vector<std::uint8_t> body;
  bool bad_digest = false;                   // flip a byte of the stored MD5
  std::optional<std::uint32_t> payload_len;  // store this L instead of body + 16
  std::optional<std::uint32_t> size;         // store this entry size instead of the real one
  std::uint32_t trailing = 0;                // extra bytes after the ciphertext, counted in the size
};

std::vector<std::uint8_t> build_save(const std::vector<SaveEntrySpec>& entries);

// The USER_DATA010 body: version, then the owner's SteamID64.
std::vector<std::uint8_t> user_body(std::uint64_t owner, std::uint32_t version, std::size_t extra = 32);

// A sound save of `entries` entries (at least 2): USER_DATA000.., USER_DATA010 with the owner
// and USER_DATA011 with or without the regulation bytes.
std::vector<std::uint8_t> sound_save(std::uint64_t owner, std::uint32_t version = 7, bool regulation = true,
                                     std::size_t body_size = 256);

void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path);

}  // namespace orv::test
