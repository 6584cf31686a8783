#pragma once
#include <string>

// Replaces the content of the file at path with bytes so that a reader never sees a
// truncated, half-written or empty file: the bytes go to a temporary file beside it,
// which is flushed to disk and renamed over the target while the target is held
// under the whole-file lock. A symbolic link is written through. An existing target
// keeps its permission bits; a new one is readable and writable by its owner only.
// False, with the target untouched, when the directory does not exist, the target is
// not writable, or any write fails (a full disk included).
bool ReplaceFileContents(const std::string& path, const std::string& bytes);
