#pragma once

// A shared library opened when one of its functions is first needed instead of at start: linked directly,
// libcurl and libproxy would bring their own dependencies into every start of the program, whether it
// downloads or not. It is opened once, by whichever thread asks first, and stays open.

#include <QByteArray>

#include <mutex>

class OnDemandLibrary {
 public:
  explicit OnDemandLibrary(const char* fileName) : fileName_(fileName) {}
  OnDemandLibrary(const OnDemandLibrary&) = delete;
  OnDemandLibrary& operator=(const OnDemandLibrary&) = delete;

  const char* FileName() const { return fileName_; }
  // Opens it on the first call; false when it cannot be opened, LoadError() then says why.
  bool Load();
  QByteArray LoadError();
  // The library's function `name`, or null when the library or that function is missing.
  template <typename Function>
  Function* Find(const char* name) {
    return reinterpret_cast<Function*>(Symbol(name));
  }

 private:
  void* Symbol(const char* name);
  void Open();

  const char* const fileName_;
  std::once_flag opened_;
  void* handle_ = nullptr;
  QByteArray loadError_;
};
