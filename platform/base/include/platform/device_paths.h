// Device folders under one data root on the host.
//
// The data root is $KAVIO_ROOT, else "kavio" in the XDG data folder
// ($XDG_DATA_HOME, else ~/.local/share). Device paths ("\My Documents\x.tgx") are relative
// to it; "/" is taken as "\". Each component is looked up without regard to letter case
// (the exact spelling first, then a scan of the folder); a name not found keeps the
// spelling given, so new files are created as written. A ".." that would climb above the
// root is refused. Storage cards are configured top-level folders of the root.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/cstring.h"

namespace platform {

std::filesystem::path DataRoot();
// Replaces the data root for the rest of the process (tests give each test a fresh one);
// an empty path returns to the environment's.
void SetDataRoot(const std::filesystem::path& root);

// The profile file, registry.ini, lives in the data root.
std::filesystem::path ProfilePath();

// Names of the top-level folders that are storage cards. Configured by SetStorageCards,
// else by $KAVIO_CARDS (names separated by ';'), else "Storage Card".
void SetStorageCards(const std::vector<CString>& names);
// The configured cards that exist as folders, ordered by name without regard to case.
std::vector<CString> StorageCards();
bool IsStorageCard(const CString& topLevelName);

// Host path (UTF-8) of a device path, or nothing when the path climbs above the root.
std::optional<std::string> DeviceToHost(const CString& devicePath);
// Device path ("\My Documents\x.tgx") of a host path inside the data root, or nothing
// for a path outside it.
std::optional<CString> HostToDevice(const std::string& hostPath);

// True for the layer's own files in the root (the profile, its temporary files and
// damaged copies) and hidden files, which the device does not see.
bool IsPlatformFile(std::string_view topLevelName);

// Splits a device path into its components, resolving "." and ".."; nothing when a ".."
// climbs above the root.
std::optional<std::vector<std::u16string>> SplitDevicePath(std::u16string_view devicePath);

}  // namespace platform
