#pragma once
#include <string>

#include "common/foundation/xmlobject.h"

// The name of the cross-process lock held around every request for the document.
extern const char* const kSmbiosMutexName;
// How long a request waits for that lock before it fails.
extern const unsigned kSmbiosLockSeconds;

// A copy of the process-wide SMBIOS document, built on the first request. A build that
// throws leaves the document unbuilt, so the next request tries again; so does a request
// that could not take the lock (std::runtime_error naming the lock and the wait). Within
// one command the lock is waited for once: after a failed wait, the command's later
// requests only try it.
XmlObject GetSmbiosDocument();

// Back to the state before the first request: the document is built again and no
// failed wait is remembered. For tests, and a host that reloads the library.
void ResetSmbiosDocument();

// Why a request of the command now running could not take the document's lock; empty
// when none failed.
std::string SmbiosFailureOfThisCommand();

// The document's XML text. While the debug switch is on it is also written, with one
// line end, to "smbios.xml" in the current directory.
std::string GetSmbiosXml();

// The empty root of a new document: name and the four root attributes.
XmlObject MakeSmbiosRoot();
