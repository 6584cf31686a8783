#pragma once
#include <sys/types.h>

#include <cstdio>
#include <optional>
#include <string>

// Every file this component writes is reached through symbolic links only where the
// kernel's protection of sticky world-writable directories (fs.protected_symlinks)
// would follow them: a link in such a directory (/tmp, a shared working directory) is
// followed only when this user or the directory's owner owns it, so that a link that
// another user planted there cannot redirect a write. The rule holds whether or not
// the kernel enforces it here, for every link on the path; a refusal is logged with
// the file, the link and the link's owner.

// path with its links resolved under the rule (the last part's too, unless followLast
// is false); none with errno EACCES for a link the rule refuses, ELOOP for too many
// links, or the error of reading a link.
std::optional<std::string> ResolveForWriting(const std::string& path, bool followLast = true);

// open(2) of path for writing under the rule, with O_CLOEXEC and O_NOCTTY; the last
// part of the resolved path is never followed again, and with O_CREAT and O_EXCL a link
// there is not followed at all. A FIFO without a reader is refused (ENXIO) rather than
// waited on. -1 with errno when refused or when the open fails.
int OpenForWriting(const std::string& path, int flags, mode_t mode = 0666);

// The file at path for stdio writes under the rule: appended to, or emptied first;
// created when missing (mode 0666 less the umask). Null when it cannot be opened.
std::FILE* OpenStreamForWriting(const std::string& path, bool append);
