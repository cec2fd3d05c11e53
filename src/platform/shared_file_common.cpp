#include "platform/shared_file.h"

namespace orv::platform {

SharedReadFile::SharedReadFile(Impl* impl) : impl_(impl) {}
SharedReadFile::SharedReadFile(SharedReadFile&&) noexcept = default;
SharedReadFile& SharedReadFile::operator=(SharedReadFile&&) noexcept = default;
SharedReadFile::~SharedReadFile() = default;

}  // namespace orv::platform
