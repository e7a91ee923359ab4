#pragma once

#include <QString>

// The root of the payload the setup program carries inside itself (":/payload"): the program, its help files,
// the uninstaller and the icons. Empty when it cannot be opened.
QString CarriedPayloadRoot();
