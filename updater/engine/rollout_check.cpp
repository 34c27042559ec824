// The engine's side of a staged rollout: whether this installation takes
// the signed release yet.
#include "engine/update_engine.h"
#include "log/log.h"
#include "release/rollout_share.h"

bool CUpdateEngine::HeldBackByRollout() const {
  // Made at the first check of a signed release, staged or not, so that
  // every later rollout finds it.
  const std::optional<std::string> id = installIdSource ? installIdSource() : std::nullopt;
  const unsigned share = signedRelease->rollout;
  if (share >= kFullRollout) return false;
  if (!id) {
    LMU_LOG(L"the release is rolled out to %u%% of installations; this one has no identifier and is held back",
            share);
    return true;
  }
  const unsigned bucket = RolloutBucket(*id, signedRelease->Find(kManifestName)->sha256);
  LMU_LOG(L"the release is rolled out to %u%% of installations; this one's bucket is %u: %s", share, bucket,
          bucket < share ? L"it takes the release" : L"held back by the rollout");
  return bucket >= share;
}

std::int32_t CUpdateEngine::HoldBack() {
  manifestBytes.emplace();
  manifestReady = 1;
  return 1;
}
