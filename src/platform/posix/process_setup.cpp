#include "platform/process_setup.h"

namespace orv::platform {

void prepare_process() {}

}  // namespace orv::platform
