// Where the online services live: two families of three bases (primary, secondary, map
// host), read from the profile; "mServer" chooses the family.
#pragma once

#include "platform/http.h"
#include "ui/afxwin.h"

enum class ServerRole { kPrimary, kSecondary, kMap };

// The base of `role` in the family `serverSite` selects (0: family 0, else family 1).
platform::HttpBase ServiceBase(int serverSite, ServerRole role);
