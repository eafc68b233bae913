#pragma once
// What a pooled effect play returns: the pool slot (player index) and the
// play id, so a later stop reaches that play and no later one on the slot.
namespace sheep {

struct PooledEffectHandle {
  int playerIndex = 0;
  int playId = 0;
  bool operator==(const PooledEffectHandle&) const = default;
};

}  // namespace sheep
