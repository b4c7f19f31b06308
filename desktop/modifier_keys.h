#pragma once
// The modifier keys held, as the X server itself knows them. Key events
// cannot tell this: a key released while another window (or a desktop's
// launcher, which takes the keyboard on a Super tap) has the keyboard sends
// the game no release.

// Modifier keys held, either Shift key counting as Shift. The game's pointer
// input takes them as they are.
struct HeldModifiers {
    bool shift, ctrl, alt, super;
};

// Asks the server of the toolkit's display, one round trip; none held where
// the toolkit has no display yet.
HeldModifiers modifierKeysHeldNow();

// The server's modifier state bits as keys: Shift for either Shift key,
// Ctrl, and Alt and Super (or Hyper) on whichever bits the server's modifier
// map gives them, read again after the server announces a new map (as
// setxkbmap or xmodmap make). Caps Lock and Num Lock are no keys held.
HeldModifiers modifierKeysInState(unsigned state);
