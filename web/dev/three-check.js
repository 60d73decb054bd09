// Development check that the vendored libraries load from the table.
import * as THREE from 'three';
import { OrbitControls } from 'three/addons/controls/OrbitControls.js';
import { EffectComposer } from 'three/addons/postprocessing/EffectComposer.js';
import * as QUARKS from 'three.quarks';

const out = document.getElementById('out');
window.threeCheck = {
  revision: THREE.REVISION,
  orbit: typeof OrbitControls,
  composer: typeof EffectComposer,
  quarks: typeof QUARKS.BatchedRenderer,
};
out.textContent = JSON.stringify(window.threeCheck);
