#pragma once

// Outside a desktop login XDG_RUNTIME_DIR is not set, and Qt would warn about it on every start. When it
// is missing, a folder of the user's own in the temporary folder takes its place, as Qt's own fallback
// would, without the warning. A folder of that name that is not the user's own, or is a link, is left
// alone (Qt then warns as before). Call before the application object exists.
void UsePrivateRuntimeFolderWhenUnset();
