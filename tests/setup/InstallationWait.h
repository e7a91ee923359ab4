#pragma once

// The setup window's installation ends from the event loop, once its copy thread is done: the tests that run
// one wait here for its end, the test's event loop turning meanwhile.

#include "SetupForm.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace SetupTest {

inline constexpr int InstallationWaitMs = 60000;

// Runs the installation and returns whether it installed the program.
inline bool RunToEnd(TForm1& form) {
  QSignalSpy ended(&form, &TForm1::InstallationEnded);
  form.RunInstallation();
  if (ended.isEmpty() && !ended.wait(InstallationWaitMs)) {
    ADD_FAILURE() << "the installation did not end";
    return false;
  }
  return ended.front().front().toBool();
}

}  // namespace SetupTest
