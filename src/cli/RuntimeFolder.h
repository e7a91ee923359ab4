#pragma once

#include <QTemporaryDir>

#include <memory>

// Outside a desktop login XDG_RUNTIME_DIR is not set, and Qt would warn about it on every start. When it
// is missing, a private folder (readable by the user alone) takes its place for the life of the returned
// object, which removes it. Call before the application object exists.
std::unique_ptr<QTemporaryDir> UsePrivateRuntimeFolderWhenUnset();
