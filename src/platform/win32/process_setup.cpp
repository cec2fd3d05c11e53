#include "platform/process_setup.h"

#include <windows.h>
#include <objbase.h>

namespace orv::platform {

void prepare_process() {
  // The program imports only DLLs that Windows always takes from the system folder (its
  // KnownDLLs); the others are loaded at their first use, by name, and this limits every
  // such load (the window toolkit's own ones included) to the system folder.
  ::SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
  // Kept for the life of the process.
  (void)::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
}

}  // namespace orv::platform
