// The spotlight's set: a dark backdrop with soft light shafts and sparse
// stars, a wooden stand, a ground glow in the ink's colour and, to
// celebrate, rays and golden sparks behind the bottle.
import * as THREE from 'three';
import { noise } from '../../art.js';
import { seededRandom } from '../../lib/math.js';
import { dotTexture } from './materials.js';

const STARS = 90;
const RAYS = 9;
const CELEBRATION_SPARKS = 113;
export const STAND_HEIGHT = 0.16;

function woodTexture() {
  const w = 128;
  const h = 32;
  const data = new Uint8Array(w * h * 4);
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      const grain = 0.5 + 0.5 * Math.sin(x * 0.35 + 6 * noise(x * 0.05, y * 0.2));
      const k = 0.55 + 0.3 * grain + 0.15 * noise(x * 0.3, y * 0.9);
      data.set([Math.round(120 * k), Math.round(74 * k), Math.round(42 * k), 255], (y * w + x) * 4);
    }
  }
  const texture = new THREE.DataTexture(data, w, h);
  texture.wrapS = THREE.RepeatWrapping;
  texture.colorSpace = THREE.SRGBColorSpace;
  texture.magFilter = THREE.LinearFilter;
  texture.minFilter = THREE.LinearFilter;
  texture.needsUpdate = true;
  return texture;
}

export function createStageProps(seed = 1) {
  const next = seededRandom(seed);
  const group = new THREE.Group();
  group.name = 'SpotlightStage';
  const owned = [];
  const own = (item) => (owned.push(item), item);
  const dots = own(dotTexture());

  const backdrop = new THREE.Mesh(own(new THREE.PlaneGeometry(30, 18)), own(new THREE.MeshBasicMaterial({ color: 0x06101c })));
  backdrop.position.set(0, 2, -6);
  group.add(backdrop);

  const shaftMaterial = own(
    new THREE.MeshBasicMaterial({ map: dots, color: 0x5d86c8, transparent: true, opacity: 0.12, depthWrite: false, blending: THREE.AdditiveBlending }),
  );
  const shaftGeometry = own(new THREE.PlaneGeometry(1.4, 12));
  for (let k = 0; k < 4; k++) {
    const shaft = new THREE.Mesh(shaftGeometry, shaftMaterial);
    shaft.position.set(-3 + 2 * k + next(), 3, -5);
    shaft.rotation.z = -0.35 + 0.1 * next();
    group.add(shaft);
  }

  const starPositions = new Float32Array(STARS * 3);
  for (let k = 0; k < STARS; k++) starPositions.set([(next() - 0.5) * 24, -2 + next() * 12, -5.5], k * 3);
  const starGeometry = own(new THREE.BufferGeometry().setAttribute('position', new THREE.BufferAttribute(starPositions, 3)));
  group.add(
    new THREE.Points(
      starGeometry,
      own(new THREE.PointsMaterial({ map: dots, color: 0xbcd4ff, size: 0.09, transparent: true, depthWrite: false, blending: THREE.AdditiveBlending })),
    ),
  );

  const wood = own(woodTexture());
  const stand = new THREE.Mesh(
    own(new THREE.CylinderGeometry(0.95, 1.05, STAND_HEIGHT, 48)),
    own(new THREE.MeshStandardMaterial({ map: wood, roughness: 0.7, metalness: 0 })),
  );
  stand.position.y = -STAND_HEIGHT / 2;
  stand.name = 'Stand';
  group.add(stand);

  const glowMaterial = own(new THREE.MeshBasicMaterial({ map: dots, transparent: true, opacity: 0.55, depthWrite: false, blending: THREE.AdditiveBlending }));
  const glow = new THREE.Mesh(own(new THREE.PlaneGeometry(4, 4).rotateX(-Math.PI / 2)), glowMaterial);
  glow.position.y = 0.004;
  group.add(glow);

  const celebration = new THREE.Group();
  celebration.name = 'Celebration';
  celebration.position.set(0, 0.9, -0.9);
  const rayMaterial = own(
    new THREE.MeshBasicMaterial({
      map: dots,
      color: 0xffd98a,
      transparent: true,
      opacity: 0.35,
      depthWrite: false,
      blending: THREE.AdditiveBlending,
      side: THREE.DoubleSide,
    }),
  );
  const rayGeometry = own(new THREE.PlaneGeometry(0.42, 6).translate(0, 3, 0));
  for (let k = 0; k < RAYS; k++) {
    const ray = new THREE.Mesh(rayGeometry, rayMaterial);
    ray.rotation.z = (2 * Math.PI * k) / RAYS;
    celebration.add(ray);
  }
  const sparkPositions = new Float32Array(CELEBRATION_SPARKS * 3);
  for (let k = 0; k < CELEBRATION_SPARKS; k++) {
    const a = next() * Math.PI * 2;
    const r = 0.6 + 2.6 * Math.sqrt(next());
    sparkPositions.set([r * Math.cos(a), r * Math.sin(a), (next() - 0.5) * 0.6], k * 3);
  }
  const sparkGeometry = own(new THREE.BufferGeometry().setAttribute('position', new THREE.BufferAttribute(sparkPositions, 3)));
  celebration.add(
    new THREE.Points(
      sparkGeometry,
      own(new THREE.PointsMaterial({ map: dots, color: 0xffcf5a, size: 0.08, transparent: true, depthWrite: false, blending: THREE.AdditiveBlending })),
    ),
  );
  group.add(celebration);

  return {
    group,
    setInkColour(hex) {
      glowMaterial.color.set(hex);
    },
    setCelebrate(on) {
      celebration.visible = on === true;
    },
    update(dt) {
      celebration.rotation.z += 0.12 * dt;
    },
    dispose() {
      for (const item of owned) item.dispose();
    },
  };
}
