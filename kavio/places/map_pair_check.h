// Whether a downloaded map and its address index are what their readers take: a reply whole
// by its length may still be no map or no index of this map.
#pragma once

#include <filesystem>

// The map's header reads (host path).
bool MapFileReadable(const std::filesystem::path& map);
// The index's header and its country list read (host path).
bool IndexFileReadable(const std::filesystem::path& index);
