// The budget rule of the board: owned inks may never be spent beyond what
// the user holds, trial inks may be painted but never saved.
const EPSILON = 1e-9;

const amount = (map, id) => {
  const value = map?.[id];
  return Number.isFinite(value) ? value : 0;
};

// Whether some owned ink of `spent` is beyond the bag.
export function isOverBudget(spent, bag, isTrial) {
  return Object.keys(spent ?? {}).some((id) => !isTrial(id) && amount(spent, id) > amount(bag, id) + EPSILON);
}

// Whether the spent ink contains any trial ink.
export function hasTrialInk(spent, isTrial) {
  return Object.keys(spent ?? {}).some((id) => amount(spent, id) > 0 && isTrial(id));
}

// A change makes things worse when some owned ink goes beyond both the
// bag and what was spent before, so a drawing already over budget can
// still be erased.
function worsens(before, after, bag, isTrial) {
  return Object.keys(after ?? {}).some((id) => !isTrial(id) && amount(after, id) > Math.max(amount(bag, id), amount(before, id)) + EPSILON);
}

// Whether a change may be committed, judged on the spent ink of all layers
// and of the visible layers before and after it.
export function changeAllowed({ beforeAll, afterAll, beforeVisible, afterVisible }, bag, isTrial) {
  return !worsens(beforeAll, afterAll, bag, isTrial) && !worsens(beforeVisible, afterVisible, bag, isTrial);
}
