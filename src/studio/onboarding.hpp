#pragma once
// The end of the studio's introduction: the vault remembers it was done,
// and a first launch choice made in it is kept.
#include <optional>
#include <string_view>

#include "base/result.hpp"
#include "economy/closed_vault/closed_vault.hpp"
#include "shell/app.hpp"

namespace studio {

inline constexpr const char* kOnboardingUnavailableForCloud = "onboarding_unavailable_for_cloud";

// Sets `onboarding_done` in the offline vault under its lock; a vault bound
// to an account refuses. A failure to load or save the vault is the answer.
base::Status mark_onboarding_done(closed_vault::ClosedVault& vault);

// `finish_onboarding`: the studio only. After the vault, and only when
// `autostart` is given and the user never chose before, the choice is
// stored, the autostart entry brought in line and the tray and the pages
// told.
base::Status finish_onboarding(shell::App& app, std::string_view caller, std::optional<bool> autostart);

}  // namespace studio
