// What a stand-in host (fake-host.mjs) answers the studio page's start-up
// and polls with, so a suite that looks at one panel gets a quiet page:
// onboarding done, no cat, no cloud.
import { DEFAULT_TANK_STATE } from './tank-state.mjs';
import { vaultView } from './vault-view.mjs';

const VAULT_VIEW = Object.freeze(vaultView({ starter_available: false, starter_step: 2, onboarding_done: true }));

export function studioHostRules(language = 'en') {
  return {
    get_language: { value: [language, false] },
    get_tank_state: { value: DEFAULT_TANK_STATE },
    take_studio_selection: { value: null },
    is_studio_maximized: { value: false },
    studio_sync: { value: null },
    vault_get_state: { value: VAULT_VIEW },
    vault_brush_action: { value: { snapshot: VAULT_VIEW } },
    get_cat_connection: { value: false },
    cloud_available: { value: false },
  };
}
