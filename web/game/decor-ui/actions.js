// What the panel's buttons, sliders and drags change. Decor goes through
// the decor store (flushed to announce it); drawn plants are written to the
// plant record and announced as "draw-plant".
import { normalizeDrawPlantPose } from '../decor.js';
import { findDrawPlantSpot, writeDrawPlants } from '../drawn-plants.js';
import { arrangedPositions } from './map-geometry.js';
import { edgeOf } from './view.js';

// panel: the panel's view; relay(topic, place); report(error); render();
// text(key); now() → the time stamped on a plant change.
export function createDecorActions({ store, storage, panel, relay, report, render, text, now }) {
  function changePlants(edit, place, announce = true) {
    try {
      writeDrawPlants(storage, (items) => items.map((plant) => edit(plant) ?? plant));
    } catch (error) {
      report(error);
      return;
    }
    if (announce) relay('draw-plant', place);
    render();
  }

  const posePlant = (id, patch, announce = true) =>
    changePlants(
      (plant) => (plant.id === id && plant.inTank ? { ...plant, pose: normalizeDrawPlantPose({ ...plant.pose, ...patch }, plant.aspect) } : undefined),
      id,
      announce,
    );

  // make(pose) → a patch for the selected piece. `commit` false leaves the
  // flush (or the plant signal) to the slider's change event.
  function changeSelected(make, commit = true) {
    const entry = panel.selectedEntry();
    if (!entry) return;
    const patch = make(entry.pose);
    if (entry.plant) posePlant(entry.id, patch, commit);
    else {
      store.adjust(entry.id, patch);
      if (commit) store.flush();
    }
  }

  function commitSelected() {
    const entry = panel.selectedEntry();
    if (!entry) return;
    if (entry.plant) relay('draw-plant', entry.id);
    else store.flush();
  }

  // A stored piece into the tank, selected: a plant on a free spot, decor
  // where the store finds room (or an error when the sand is full).
  function place(id) {
    const entry = panel.entryOf(id);
    if (!entry || entry.pose) return;
    if (entry.plant) {
      const others = panel.view.placed.map((e) => (e.plant ? e.plant : { id: e.id, kind: e.kind, pose: e.pose }));
      const pose = findDrawPlantSpot(others, entry.plant);
      panel.select(id);
      changePlants((plant) => (plant.id === id ? { ...plant, inTank: true, pose, updatedAt: now() } : undefined), id);
      return;
    }
    if (!store.place(id)) {
      report(new Error(text('errorSand')));
      return;
    }
    panel.select(id);
    render();
  }

  function stow(id) {
    const entry = id === null ? null : panel.entryOf(id);
    if (!entry?.pose) return;
    if (entry.plant) changePlants((plant) => (plant.id === id ? { ...plant, inTank: false, updatedAt: now() } : undefined), id);
    else if (store.stow(id)) store.flush();
  }

  function stowAll() {
    const placed = panel.view.placed;
    for (const entry of placed) if (!entry.plant) store.stow(entry.id);
    store.flush();
    if (placed.some((entry) => entry.plant)) {
      const stamp = now();
      changePlants((plant) => (plant.inTank ? { ...plant, inTank: false, updatedAt: stamp } : undefined), null);
    }
  }

  function arrangeAll() {
    const placed = [...panel.view.placed.filter((e) => !e.plant), ...panel.view.placed.filter((e) => e.plant)];
    const positions = arrangedPositions(placed.map((entry) => edgeOf(entry, entry.pose.scale)));
    const plantPositions = new Map();
    placed.forEach((entry, k) => {
      if (entry.plant) plantPositions.set(entry.id, positions[k]);
      else store.adjust(entry.id, positions[k]);
    });
    store.flush();
    if (plantPositions.size > 0) {
      changePlants((plant) => {
        const at = plantPositions.get(plant.id);
        return at && plant.inTank ? { ...plant, pose: normalizeDrawPlantPose({ ...plant.pose, ...at }, plant.aspect) } : undefined;
      }, null);
    }
  }

  // A pin released somewhere new.
  function move(entry, position) {
    if (entry.plant) posePlant(entry.id, position);
    else {
      store.adjust(entry.id, position);
      store.flush();
    }
  }

  return { changeSelected, commitSelected, place, stow, stowAll, arrangeAll, move };
}
