/*
 * Opens the library with dlopen at most once, on the first Load, LoadError or Symbol call, keeping
 * dlerror's text when it fails.
 */
#include "download/OnDemandLibrary.h"

#include <dlfcn.h>

void OnDemandLibrary::Open() {
  handle_ = dlopen(fileName_, RTLD_NOW | RTLD_LOCAL);
  if (!handle_) loadError_ = dlerror();
}

bool OnDemandLibrary::Load() {
  std::call_once(opened_, [this] { Open(); });
  return handle_ != nullptr;
}

QByteArray OnDemandLibrary::LoadError() {
  Load();
  return loadError_;
}

void* OnDemandLibrary::Symbol(const char* name) { return Load() ? dlsym(handle_, name) : nullptr; }
