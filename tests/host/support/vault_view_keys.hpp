/*
 * Holds one shared list of 22 key names for tests to compare a serialized vault view against, so
 * that the expected names and their order are written down in a single place.
 */
#pragma once
// The keys of the vault's state view in the order the host writes them:
// what `vault_get_state` answers every window, and what the view's JSON
// form holds.
#include <string>
#include <vector>

namespace test_support {

// Comparing two vectors goes position by position, so a test that compares a whole key list with
// this one notices a moved key as well as a missing or extra one. Being `inline`, it is one object
// across all test sources; it is filled at start-up, so another source's static initializer must
// not rely on it.
inline const std::vector<std::string> kVaultViewKeys = {"fish",
                                                        "typing_progress",
                                                        "typing_target",
                                                        "free_packs",
                                                        "coins",
                                                        "tank_id",
                                                        "sandbox_enabled",
                                                        "onboarding_done",
                                                        "starter_available",
                                                        "starter_step",
                                                        "daily_login_day",
                                                        "daily_login_claimed",
                                                        "pity_t3",
                                                        "pity_t5",
                                                        "pity_t6",
                                                        "pity_t7",
                                                        "unlocked_inks",
                                                        "brush_packs",
                                                        "brush_ink",
                                                        "ink_consumed",
                                                        "brush_bag_migrated",
                                                        "manifest_hash"};

}  // namespace test_support
