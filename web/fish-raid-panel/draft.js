// What a redraw must not take from the user: the friend-code field's
// draft, whether it had the focus (the caret then goes back to the end)
// and whether the trial section was open.
const FIELD = '[data-raid="code-field"]';
const TRIAL = '[data-raid="trial"]';

export function keepDraft(root) {
  const field = root.querySelector(FIELD);
  const doc = root.ownerDocument;
  return Object.freeze({
    text: typeof field?.value === 'string' ? field.value : '',
    focused: Boolean(field) && doc?.activeElement === field,
    trialOpen: root.querySelector(TRIAL)?.open === true,
  });
}

export function restoreDraft(root, kept) {
  const field = root.querySelector(FIELD);
  if (field) {
    field.value = kept.text;
    if (kept.focused) {
      field.focus();
      const end = field.value.length;
      field.setSelectionRange?.(end, end);
    }
  }
  const trial = root.querySelector(TRIAL);
  if (trial && kept.trialOpen) trial.open = true;
}

// Empties the field before a redraw, so the draft kept is the empty one.
export function clearDraft(root) {
  const field = root.querySelector(FIELD);
  if (field) field.value = '';
}

export const draftText = (root) => root.querySelector(FIELD)?.value ?? '';
