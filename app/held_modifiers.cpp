#include "app/held_modifiers.h"

#include "desktop/modifier_keys.h"
#include "world/particle_field.h"
#include "world/shared_state.h"

namespace {

HeldModifiers lastAnswer{false, false, false, false};

bool massDraggedInToy()
{
    return gameState == Toy && particleField != nullptr && particleField->grabbedIndex != -1;
}

}  // namespace

HeldModifiers modifiersForDrag()
{
    if (massDraggedInToy())
        lastAnswer = modifierKeysHeldNow();
    return lastAnswer;
}
