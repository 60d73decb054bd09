// The board's plain state: the layer being painted, the mode, the eyes, the
// work being edited with its baseline grid and whether a stroke is in
// progress. `readers` holds one getter a field; the calls are the only way
// the fields change.
export function createBoardState() {
  let active = 'line';
  let mode = 'fish';
  let eyes = [];
  let baseline = null;
  let editing = null;
  let drawing = false;
  return {
    readers: {
      active: () => active,
      mode: () => mode,
      eyes: () => eyes,
      baseline: () => baseline,
      editing: () => editing,
      drawing: () => drawing,
    },
    setActive: (name) => {
      if (name === 'line' || name === 'color') active = name;
    },
    setMode: (next) => {
      if (next === 'fish' || next === 'plant') mode = next;
    },
    setEyes: (list) => {
      eyes = Array.isArray(list) ? list : [];
    },
    setDrawing: (on) => {
      drawing = Boolean(on);
    },
    // `takeBaseline()` gives the grid the work `id` is measured against.
    beginEditing: (id, takeBaseline) => {
      editing = id;
      baseline = takeBaseline();
    },
    forgetEditing: () => {
      baseline = null;
      editing = null;
    },
  };
}
