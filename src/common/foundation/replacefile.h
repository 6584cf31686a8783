#pragma once
#include <string>

// Replaces the content of the file at path with bytes so that a reader never sees a
// truncated, half-written or empty file: the bytes go to a temporary file beside it,
// which is flushed to disk and renamed over the target while the target is held
// under the whole-file lock. Where the directory refuses the temporary file or the
// rename (a directory this user may not write, another user's file under a sticky
// bit) but the target itself is writable, the target is overwritten in place: its
// space reserved first, every write checked, but a reader may then see it part-way.
// A symbolic link is written through where the link rule of writablefile.h allows
// (EACCES where it does not). An existing target keeps its permission bits;
// a new one is readable and writable by its owner only. A character device or a FIFO
// with a reader takes the bytes as they are. Leftover temporary files of killed saves
// of the same target are removed first.
// False when the directory does not exist, a link is refused, the target is not writable, is a
// directory, a socket or a block device, or any write fails (a full disk included);
// the target is then untouched, except where a write in place failed part-way, and
// errno tells why (EISDIR for a directory, ENOTSUP for a socket or a block device).
bool ReplaceFileContents(const std::string& path, const std::string& bytes);
