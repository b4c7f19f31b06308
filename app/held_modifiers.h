#pragma once
// The modifier keys held right now, as the X server itself knows them. Key
// events cannot tell this: a key released while another window (or a
// desktop's launcher, which takes the keyboard on a Super tap) has the
// keyboard sends the game no release, and freeglut reports no Super in its
// button events at all.

#include "app/pointer_input.h"

struct _XDisplay;

// A pointer query's state bits as keys: Shift for either Shift key, Ctrl,
// and Alt and Super (or Hyper) on whichever bits the server's modifier map
// gives them. Caps Lock and Num Lock are no keys held.
HeldModifiers modifiersInServerState(_XDisplay* display, unsigned state);

// Asks the server of the current GL context; none held where there is none.
HeldModifiers modifiersHeldNow();
