// Where the online services live: two families of three bases (primary, secondary, map
// host), read from the profile; "mServer" chooses the family.
#pragma once

#include "platform/http.h"
#include "ui/afxwin.h"

enum class ServerRole { kPrimary, kSecondary, kMap };

// The base of `role` in the family `serverSite` selects (0: family 0, else family 1).
platform::HttpBase ServiceBase(int serverSite, ServerRole role);

// True for an "http" or "https" base over a dotted IPv4 host and a usable port: what the
// services' requests can be sent to.
bool IsUsableBase(const platform::HttpBase& base);
// The family the main frame chose ("mServer"); family 0 without a frame.
int ServerSite();
// A request path as sent: each character keeps its low byte (the callers encode their values).
std::string RequestTarget(const CString& path);
