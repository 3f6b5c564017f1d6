// A library for the Today screen's tests that shows whether it was ever loaded: its
// constructor, which runs as soon as the library is loaded, creates a file beside the
// library's real path, named as the library with ".loaded" added.
#include <dlfcn.h>

#include <cstdio>
#include <string>

namespace {

__attribute__((constructor)) void MarkLoaded() {
  Dl_info self{};
  if (dladdr(reinterpret_cast<void*>(&MarkLoaded), &self) == 0 || self.dli_fname == nullptr) return;
  if (std::FILE* file = std::fopen((std::string(self.dli_fname) + ".loaded").c_str(), "w")) std::fclose(file);
}

}  // namespace
