#pragma once
// The modifier keys a drag goes by. Only a mass dragged in toy mode depends
// on them (Shift alone lets it swallow rocks), so only such a drag asks the
// X server, which knows the keys held even when their presses and releases
// went to another window; every other drag goes by the last answer.

#include "desktop/modifier_keys.h"

HeldModifiers modifiersForDrag();
