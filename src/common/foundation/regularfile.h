#pragma once
#include <string>

// Data files are opened without waiting and read only when they are regular files: a
// FIFO in a data file's place would block the open until some writer came, and a
// device would answer with bytes without end.
// The descriptor of path open for reading, or -1 with errno: the open's own error,
// EISDIR for a directory, ENOTSUP for anything else that is not a regular file.
int OpenRegularFile(const std::string& path);

// Appends what is left of fd to content; false with errno when a read fails.
bool ReadToEnd(int fd, std::string& content);

// The whole regular file at path appended to content; false with errno as
// OpenRegularFile or a read gives it.
bool ReadRegularFile(const std::string& path, std::string& content);
