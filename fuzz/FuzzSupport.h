#pragma once

// What the fuzz targets share: the fuzzer's bytes as text the way the program decodes its files, and a
// check that stops the run (libFuzzer keeps the input) when a property of the readers does not hold.

#include "base/AppError.h"
#include "base/Locale.h"
#include "files/TextFile.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace Fuzz {

inline QByteArray Bytes(const uint8_t* data, size_t size) {
  return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// The first byte picks the locale (a full stop or a comma as decimal separator); the rest is the input.
inline Locale TakeLocale(QByteArray& bytes) {
  if (bytes.isEmpty()) return Locale::UnitedStates();
  const bool comma = (bytes.front() & 1) != 0;
  bytes.remove(0, 1);
  return comma ? Locale::Germany() : Locale::UnitedStates();
}

inline void Check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "property does not hold: %s\n", what);
  std::abort();
}

// True when `body` ran through; false when it refused its input with the program's error.
template <typename Body>
bool Runs(Body body) {
  try {
    body();
    return true;
  } catch (const AppError&) {
    return false;
  }
}

}  // namespace Fuzz
