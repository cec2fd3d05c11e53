#include "reports/zip_writer.h"

#include <algorithm>
#include <cstring>

#include <zip.h>

#include "core/zip_stream.h"

namespace orv {

// minizip's file-function table over a growing string: archives of a few megabytes are
// built without a temporary file. (Named outside the file's own namespace: the writer's
// state holds one.)
struct MemoryStream {
  std::string data;
  std::size_t pos = 0;
};

namespace {

// 1980-01-01 00:00:00 in MS-DOS form, the earliest time a ZIP entry can hold.
constexpr uLong kDosEpoch = (1u + 32u * 1u) << 16;

voidpf ZCALLBACK mem_open(voidpf opaque, const void*, int) { return opaque; }
uLong ZCALLBACK mem_read(voidpf, voidpf stream, void* buf, uLong size) {
  auto* m = static_cast<MemoryStream*>(stream);
  std::size_t n = m->pos >= m->data.size() ? 0 : std::min<std::size_t>(size, m->data.size() - m->pos);
  std::memcpy(buf, m->data.data() + m->pos, n);
  m->pos += n;
  return static_cast<uLong>(n);
}
uLong ZCALLBACK mem_write(voidpf, voidpf stream, const void* buf, uLong size) {
  auto* m = static_cast<MemoryStream*>(stream);
  if (m->pos > m->data.size()) m->data.resize(m->pos);
  std::size_t overlap = std::min<std::size_t>(size, m->data.size() - m->pos);
  std::memcpy(m->data.data() + m->pos, buf, overlap);
  m->data.append(static_cast<const char*>(buf) + overlap, size - overlap);
  m->pos += size;
  return size;
}
ZPOS64_T ZCALLBACK mem_tell(voidpf, voidpf stream) { return static_cast<MemoryStream*>(stream)->pos; }
long ZCALLBACK mem_seek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* m = static_cast<MemoryStream*>(stream);
  ZPOS64_T base = 0;
  if (origin == ZLIB_FILEFUNC_SEEK_CUR) base = m->pos;
  else if (origin == ZLIB_FILEFUNC_SEEK_END) base = m->data.size();
  else if (origin != ZLIB_FILEFUNC_SEEK_SET) return -1;
  m->pos = static_cast<std::size_t>(base + offset);
  return 0;
}
int ZCALLBACK mem_close(voidpf, voidpf) { return 0; }
int ZCALLBACK mem_error(voidpf, voidpf) { return 0; }

std::string zip_error_text(int code) {
  switch (code) {
    case ZIP_ERRNO: return "zip: the archive could not be written";
    case ZIP_PARAMERROR: return "zip: invalid parameter";
    case ZIP_BADZIPFILE: return "zip: bad archive";
    case ZIP_INTERNALERROR: return "zip: internal error";
    default: return "zip: error " + std::to_string(code);
  }
}

// An error about the archive's file names the archive, never the temporary name it is
// written under until it is finished.
std::string archive_error(FileError e, const std::filesystem::path& temporary, const std::filesystem::path& archive) {
  if (e.path == temporary) e.path = archive;
  return e.text();
}

}  // namespace

struct ZipWriter::Impl {
  zipFile zip = nullptr;
  std::unique_ptr<MemoryStream> memory;      // in-memory archives only
  std::unique_ptr<ZipStream> file;           // archives written to a file only
  std::filesystem::path temporary, archive;  // a file's names while it is written and once done
  bool entry_open = false;
  std::string bytes;

  ~Impl() {
    if (zip) zipClose(zip, nullptr);
  }

  // What a failed call of minizip's comes to: the file's own error, in the system's words,
  // when writing the file is what failed.
  std::string failure(int code) const {
    if (file && file->error()) return archive_error(*file->error(), temporary, archive);
    return zip_error_text(code);
  }
};

ZipWriter::ZipWriter(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ZipWriter::ZipWriter(ZipWriter&&) noexcept = default;
ZipWriter& ZipWriter::operator=(ZipWriter&&) noexcept = default;
ZipWriter::~ZipWriter() = default;

ZipWriter ZipWriter::in_memory() {
  auto impl = std::make_unique<Impl>();
  impl->memory = std::make_unique<MemoryStream>();
  zlib_filefunc64_def ff{};
  ff.zopen64_file = mem_open;
  ff.zread_file = mem_read;
  ff.zwrite_file = mem_write;
  ff.ztell64_file = mem_tell;
  ff.zseek64_file = mem_seek;
  ff.zclose_file = mem_close;
  ff.zerror_file = mem_error;
  ff.opaque = impl->memory.get();
  impl->zip = zipOpen2_64("memory", APPEND_STATUS_CREATE, nullptr, &ff);
  return ZipWriter(std::move(impl));
}

Result<ZipWriter> ZipWriter::create_file(const platform::OwnedTree& tree, const std::filesystem::path& relative,
                                         std::string_view suffix) {
  const std::filesystem::path archive = tree.path(relative);
  std::filesystem::path temporary = archive;
  temporary += std::string(suffix);
  Result<platform::TreeFile, FileError> created = tree.create_file(relative, suffix);
  if (!created) return err(archive_error(created.error(), temporary, archive));
  auto impl = std::make_unique<Impl>();
  impl->temporary = temporary;
  impl->archive = archive;
  impl->file = std::make_unique<ZipStream>(std::move(*created), 0);
  zlib_filefunc64_def ff = impl->file->functions();
  impl->zip = zipOpen2_64("archive", APPEND_STATUS_CREATE, nullptr, &ff);
  if (!impl->zip) return err(impl->failure(ZIP_ERRNO));
  return ZipWriter(std::move(impl));
}

MaybeError ZipWriter::begin_entry(std::string_view name, ZipMethod method, bool zip64) {
  if (!impl_->zip) return zip_error_text(ZIP_PARAMERROR);
  if (impl_->entry_open) {
    impl_->entry_open = false;
    if (int rc = zipCloseFileInZip(impl_->zip); rc != ZIP_OK) return impl_->failure(rc);
  }
  zip_fileinfo info{};
  info.dosDate = kDosEpoch;
  const std::string entry(name);
  // Bit 11: the name is UTF-8 (only needed, and only set, when it is not plain ASCII).
  const bool ascii =
      std::all_of(entry.begin(), entry.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  const int deflate = method == ZipMethod::Deflate;
  int rc = zipOpenNewFileInZip4_64(impl_->zip, entry.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                   deflate ? Z_DEFLATED : 0, deflate ? Z_DEFAULT_COMPRESSION : 0, 0, -MAX_WBITS,
                                   DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 0, ascii ? 0 : 0x800, zip64 ? 1 : 0);
  if (rc != ZIP_OK) return impl_->failure(rc);
  impl_->entry_open = true;
  return std::nullopt;
}

MaybeError ZipWriter::write(std::string_view bytes) {
  if (!impl_->entry_open) return zip_error_text(ZIP_PARAMERROR);
  while (!bytes.empty()) {
    const unsigned n = static_cast<unsigned>(std::min<std::size_t>(bytes.size(), 1u << 30));
    if (int rc = zipWriteInFileInZip(impl_->zip, bytes.data(), n); rc != ZIP_OK) return impl_->failure(rc);
    bytes.remove_prefix(n);
  }
  return std::nullopt;
}

MaybeError ZipWriter::add(std::string_view name, std::string_view bytes, ZipMethod method) {
  if (auto e = begin_entry(name, method)) return e;
  return write(bytes);
}

MaybeError ZipWriter::finish() {
  if (!impl_->zip) return zip_error_text(ZIP_PARAMERROR);
  int rc = ZIP_OK;
  if (impl_->entry_open) {
    impl_->entry_open = false;
    rc = zipCloseFileInZip(impl_->zip);
  }
  int closed = zipClose(impl_->zip, nullptr);
  impl_->zip = nullptr;
  if (rc != ZIP_OK) return impl_->failure(rc);
  if (closed != ZIP_OK) return impl_->failure(closed);
  if (impl_->file) {
    // minizip may not look at a write's result on its way out: the stream remembers it.
    if (impl_->file->error()) return impl_->failure(ZIP_ERRNO);
    if (MaybeFileError e = impl_->file->file().commit()) return archive_error(*e, impl_->temporary, impl_->archive);
  }
  if (impl_->memory) impl_->bytes = std::move(impl_->memory->data);
  return std::nullopt;
}

const std::string& ZipWriter::bytes() const { return impl_->bytes; }
std::string ZipWriter::take_bytes() { return std::move(impl_->bytes); }

}  // namespace orv
