#include "platform/folder_picker.h"

#include <windows.h>
#include <shobjidl.h>

#include "platform/win32/wide.h"

namespace orv::platform {

namespace {

template <class T>
struct ComPtr {
  T* p = nullptr;
  ~ComPtr() {
    if (p) p->Release();
  }
  T** out() { return &p; }
  T* operator->() const { return p; }
};

}  // namespace

std::optional<std::filesystem::path> pick_folder(const std::string& title,
                                                 const std::optional<std::filesystem::path>& start) {
  const HRESULT init = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  const bool uninit = SUCCEEDED(init);
  std::optional<std::filesystem::path> picked;
  {
    ComPtr<IFileOpenDialog> dialog;
    if (SUCCEEDED(::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                     reinterpret_cast<void**>(dialog.out())))) {
      FILEOPENDIALOGOPTIONS options = 0;
      dialog->GetOptions(&options);
      dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
      dialog->SetTitle(win::widen(title).c_str());
      if (start) {
        ComPtr<IShellItem> folder;
        if (SUCCEEDED(::SHCreateItemFromParsingName(start->c_str(), nullptr, IID_IShellItem,
                                                    reinterpret_cast<void**>(folder.out()))))
          dialog->SetFolder(folder.p);
      }
      if (SUCCEEDED(dialog->Show(::GetActiveWindow()))) {
        ComPtr<IShellItem> result;
        if (SUCCEEDED(dialog->GetResult(result.out()))) {
          PWSTR text = nullptr;
          if (SUCCEEDED(result->GetDisplayName(SIGDN_FILESYSPATH, &text)) && text) {
            picked = std::filesystem::path(text);
            ::CoTaskMemFree(text);
          }
        }
      }
    }
  }
  if (uninit) ::CoUninitialize();
  return picked;
}

}  // namespace orv::platform
