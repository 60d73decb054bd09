// The renderer, the scene, the camera and its orbit controls: what every
// other part of the tank draws with.
import * as THREE from 'three';
import { OrbitControls } from 'three/addons/controls/OrbitControls.js';
import { supportsHalfFloat } from './post.js';

// host: the element the canvas fills; label: the canvas's accessible name.
export function createStage(host, label) {
  const renderer = new THREE.WebGLRenderer({ alpha: true, antialias: true, powerPreference: 'high-performance' });
  renderer.toneMapping = THREE.ACESFilmicToneMapping;
  renderer.shadowMap.enabled = true;
  renderer.shadowMap.type = THREE.PCFShadowMap;
  renderer.shadowMap.autoUpdate = false;
  // Counted over the whole frame (refraction, mirrors, final pass).
  renderer.info.autoReset = false;
  const canvas = renderer.domElement;
  Object.assign(canvas.style, { display: 'block', width: '100%', height: '100%', touchAction: 'none' });
  canvas.setAttribute('role', 'img');
  canvas.setAttribute('aria-label', label);
  host.appendChild(canvas);

  const scene = new THREE.Scene();
  const hostAspect = host.clientWidth > 0 && host.clientHeight > 0 ? host.clientWidth / host.clientHeight : 1;
  const camera = new THREE.PerspectiveCamera(31, hostAspect, 0.08, 95);
  camera.position.set(0, 5, 22);

  const controls = new OrbitControls(camera, canvas);
  Object.assign(controls, {
    enableDamping: true,
    dampingFactor: 0.09,
    enablePan: false,
    minDistance: 5.2,
    maxDistance: 25,
    minPolarAngle: 0.39,
    maxPolarAngle: 1.56,
    minAzimuthAngle: -1.2,
    maxAzimuthAngle: 1.2,
    rotateSpeed: 0.48,
    zoomSpeed: 0.72,
  });
  controls.mouseButtons.RIGHT = null;
  controls.target.set(0, 4.37, 0);

  return {
    host,
    renderer,
    canvas,
    scene,
    camera,
    controls,
    halfFloat: supportsHalfFloat(renderer),
    setLabel(text) {
      canvas.setAttribute('aria-label', text);
    },
    dispose() {
      controls.dispose();
      renderer.dispose();
      canvas.remove();
    },
  };
}
