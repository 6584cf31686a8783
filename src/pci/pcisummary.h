#pragma once

class XmlObject;

// The process-wide PCI summary of the last discovery: empty until the first id command
// whose fetch succeeds, streamed and restored with the component, and kept beyond the
// component's life. Built on first use.
XmlObject& ProcessPciSummary();
