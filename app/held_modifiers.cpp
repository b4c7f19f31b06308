#include "app/held_modifiers.h"

#include "desktop/modifier_keys.h"
#include "world/particle_field.h"
#include "world/shared_state.h"

namespace {

HeldModifiers lastAnswer{false, false, false, false};

HeldModifiers asHeld(const ModifierKeys& keys) { return {keys.shift, keys.ctrl, keys.alt, keys.super}; }

bool massDraggedInToy()
{
    return gameState == Toy && particleField != nullptr && particleField->grabbedIndex != -1;
}

}  // namespace

HeldModifiers modifiersForDrag()
{
    if (massDraggedInToy())
        lastAnswer = asHeld(modifierKeysHeldNow());
    return lastAnswer;
}

HeldModifiers modifiersInServerState(unsigned state) { return asHeld(modifierKeysInState(state)); }
