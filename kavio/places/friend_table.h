// The friends of position sharing whose marks the map draws, held by the main frame.
#pragma once

#include <platform/afx.h>

constexpr int kMaxFriends = 5;

struct FriendTable {
  // Friends checked in "Select Friends"; marks are drawn only when it is 1 or more.
  int selectedCount = 0;
  int selected[kMaxFriends] = {};
  // Map units; (0, 0) while a friend's position is unknown.
  POINT positions[kMaxFriends] = {};
};
