// Plain decor for school runs, as boxes the fish steer around: a rock and a
// driftwood with two cells, and a stone lantern beside them. Each call
// makes new boxes, so no run can move another's.
import * as THREE from 'three';

export const decorBox = (a, b) => new THREE.Box3(new THREE.Vector3(...a), new THREE.Vector3(...b));

export function rockAndDriftwood() {
  return [
    { id: 'rock', kind: 'seiryu_rock_s', box: decorBox([-1.6, 0.4, -1.2], [-0.4, 2.2, 0.2]), detail: null, gap: null, foliage: false },
    {
      id: 'wood',
      kind: 'azalea_driftwood',
      box: decorBox([0.3, 0.4, -0.5], [1.9, 3.4, 0.9]),
      detail: [decorBox([0.3, 0.4, -0.5], [1.0, 1.6, 0.9]), decorBox([0.9, 1.4, -0.2], [1.9, 3.4, 0.5])],
      gap: null,
      foliage: false,
    },
  ];
}

// The rock, the driftwood and a lantern in front of them.
export function plainDecor() {
  return [
    ...rockAndDriftwood(),
    { id: 'lantern', kind: 'stone_lantern', box: decorBox([-0.3, 0.4, 1.0], [0.3, 4.2, 1.6]), detail: null, gap: null, foliage: false },
  ];
}
