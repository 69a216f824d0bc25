/*
 * Defines the shared modifier word, which starts with no key down.
 */
#include "frame/key_state.h"

int keyModifiers = 0;
