// The modifier word that the frame and the touch menu share: value 2 while Ctrl is down.
#pragma once

constexpr int kControlDown = 2;
extern int keyModifiers;
