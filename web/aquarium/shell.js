// The tank's shell: glass, panels, lamp rail, sand, base slab, tabletop and
// backdrop. Parts inside the tank are built in base-tank units in `shell`,
// which is scaled per tier; parts under the tank (slab, desk, overhead lamp)
// are sized in world units whenever the volume changes.
import * as THREE from 'three';
import { groundPeak, hardscape, lazyTextureSet } from '../art.js';
import { glass, panel } from '../shaders.js';
import { disposeTree } from './dispose.js';
import { BASE } from './tiers.js';

const W = BASE.width;
const D = BASE.depth;
const H = BASE.height;
export const LAYER_OPTICS = 1;

const BACKDROP_VERTEX = /* glsl */ `
varying vec3 vDir;
void main() {
  vDir = normalize(position);
  gl_Position = projectionMatrix * modelViewMatrix * vec4(position, 1.0);
}`;

const BACKDROP_FRAGMENT = /* glsl */ `
uniform vec3 roomColor;
varying vec3 vDir;
void main() {
  vec3 d = normalize(vDir);
  float halo = exp(-pow((d.x + 0.10) * 2.4, 2.0) - pow((d.y - 0.04) * 3.1, 2.0));
  float top = 1.0 - smoothstep(0.02, 0.78, d.y);
  gl_FragColor = vec4(roomColor * (0.38 + 0.62 * halo) * (0.72 + 0.28 * top), 1.0);
  #include <tonemapping_fragment>
  #include <colorspace_fragment>
}`;

function backdrop(U) {
  const material = new THREE.ShaderMaterial({
    uniforms: { roomColor: U.roomColor },
    vertexShader: BACKDROP_VERTEX,
    fragmentShader: BACKDROP_FRAGMENT,
    side: THREE.BackSide,
    depthWrite: false,
  });
  const mesh = new THREE.Mesh(new THREE.SphereGeometry(58, 48, 24), material);
  mesh.name = 'backdrop';
  mesh.renderOrder = -10;
  return mesh;
}

const box = (w, h, d, material) => new THREE.Mesh(new THREE.BoxGeometry(w, h, d), material);

function place(mesh, x, y, z, name) {
  mesh.position.set(x, y, z);
  if (name) mesh.name = name;
  return mesh;
}

function onOpticsLayer(object) {
  object.layers.set(LAYER_OPTICS);
  return object;
}

// Four panes with their edges. The front and back share one material; each
// side pane has its own, with its mirror.
function glassBox(U, cube, mirrors) {
  const group = new THREE.Group();
  group.name = 'glass';
  const frontBack = glass(U, cube, null);
  const sideMaterials = mirrors.map((mirror) => glass(U, cube, mirror));
  const paneGeometry = new THREE.PlaneGeometry(W, H);
  const front = place(new THREE.Mesh(paneGeometry, frontBack), 0, H / 2, D / 2, 'glass-front');
  // The back pane faces the viewer: it is seen from inside the tank.
  const back = place(new THREE.Mesh(paneGeometry, frontBack), 0, H / 2, -D / 2, 'glass-back');
  const left = place(new THREE.Mesh(new THREE.PlaneGeometry(D, H), sideMaterials[0]), -W / 2, H / 2, 0, 'glass-left');
  left.rotation.y = -Math.PI / 2;
  const right = place(new THREE.Mesh(new THREE.PlaneGeometry(D, H), sideMaterials[1]), W / 2, H / 2, 0, 'glass-right');
  right.rotation.y = Math.PI / 2;
  for (const pane of [front, back, left, right]) {
    pane.renderOrder = 5;
    group.add(onOpticsLayer(pane));
  }

  // Low-iron glass shows green on its cut edges.
  const edge = new THREE.MeshStandardMaterial({ color: 0x8fd8c0, roughness: 0.12, metalness: 0, transparent: true, opacity: 0.55 });
  const t = 0.075;
  const rims = {
    front: place(box(W, 0.018, t, edge), 0, H, D / 2, 'rim-front'),
    back: place(box(W, 0.018, t, edge), 0, H, -D / 2, 'rim-back'),
    left: place(box(t, 0.018, D, edge), -W / 2, H, 0, 'rim-left'),
    right: place(box(t, 0.018, D, edge), W / 2, H, 0, 'rim-right'),
  };
  const bottoms = {
    front: place(box(W, 0.05, t, edge), 0, 0.025, D / 2, 'bottom-front'),
    back: place(box(W, 0.05, t, edge), 0, 0.025, -D / 2, 'bottom-back'),
    left: place(box(t, 0.05, D, edge), -W / 2, 0.025, 0, 'bottom-left'),
    right: place(box(t, 0.05, D, edge), W / 2, 0.025, 0, 'bottom-right'),
  };
  const glint = new THREE.MeshBasicMaterial({ color: 0x3fe0b0, transparent: true, opacity: 0.22, blending: THREE.AdditiveBlending, depthWrite: false });
  const bevels = {};
  const glints = {};
  for (const [name, sx, sz] of [
    ['frontLeft', -1, 1],
    ['frontRight', 1, 1],
    ['rearLeft', -1, -1],
    ['rearRight', 1, -1],
  ]) {
    bevels[name] = place(box(0.034, H, 0.034, edge), (sx * W) / 2, H / 2, (sz * D) / 2, `bevel-${name}`);
    const g = place(new THREE.Mesh(new THREE.PlaneGeometry(0.014, H * 0.96), glint), sx * (W / 2 - 0.03), H / 2, sz * (D / 2 - 0.03), `glint-${name}`);
    g.rotation.y = Math.atan2(-sx, -sz);
    glints[name] = g;
  }
  for (const o of [...Object.values(rims), ...Object.values(bottoms), ...Object.values(bevels), ...Object.values(glints)]) group.add(o);
  return {
    group,
    materials: [frontBack, ...sideMaterials],
    sideMaterials,
    // Seen through the front glass from the cat corner, these would show
    // as stray lines: hidden while the corner is locked.
    leftOptics: [left, rims.left, bevels.rearLeft, glints.rearLeft, bottoms.left],
  };
}

// Every panel faces into the tank with its front side, so all of them are
// drawn by one program.
function panels(U) {
  const rear = place(new THREE.Mesh(new THREE.PlaneGeometry(W, H), panel(U)), 0, H / 2, -D / 2 - 0.012, 'rear-panel');
  const sides = [-1, 1].map((s) => {
    const m = place(new THREE.Mesh(new THREE.PlaneGeometry(D, H), panel(U)), s * (W / 2 + 0.012), H / 2, 0, 'side-panel');
    m.rotation.y = -s * (Math.PI / 2);
    return m;
  });
  const openWater = place(new THREE.Mesh(new THREE.PlaneGeometry(W, H), panel(U)), 0, H / 2, -D / 2, 'open-water');
  return { rear, sides, openWater };
}

// A bar of length × height × depth with rounded long edges: a rounded
// rectangle profile extruded along x.
function roundedBar(length, height, depth, radius) {
  const w = depth / 2;
  const h = height / 2;
  const r = Math.min(radius, w, h);
  const shape = new THREE.Shape();
  shape.moveTo(-w + r, -h);
  shape.lineTo(w - r, -h);
  shape.quadraticCurveTo(w, -h, w, -h + r);
  shape.lineTo(w, h - r);
  shape.quadraticCurveTo(w, h, w - r, h);
  shape.lineTo(-w + r, h);
  shape.quadraticCurveTo(-w, h, -w, h - r);
  shape.lineTo(-w, -h + r);
  shape.quadraticCurveTo(-w, -h, -w + r, -h);
  const geometry = new THREE.ExtrudeGeometry(shape, { depth: length, bevelEnabled: false, curveSegments: 4 });
  geometry.translate(0, 0, -length / 2);
  geometry.rotateY(Math.PI / 2);
  return geometry;
}

function lampRail() {
  const group = new THREE.Group();
  group.name = 'lamp-rail';
  const metal = new THREE.MeshStandardMaterial({ color: 0xb9c2c4, metalness: 0.86, roughness: 0.34 });
  const rail = place(new THREE.Mesh(roundedBar(4.52, 0.084, 0.23, 0.03), metal), 0, H + 0.042, -D / 2 + 0.115);
  rail.castShadow = true;
  const emitter = new THREE.MeshStandardMaterial({ color: 0xc8d6d8, emissive: 0xffffff, emissiveIntensity: 0.95, roughness: 0.6 });
  const diffuser = place(box(4.3, 0.012, 0.15, emitter), 0, H - 0.006, -D / 2 + 0.115);
  group.add(rail, diffuser);
  return { group, emitter };
}

// The desk, and the LED housing hung above the tank.
function tabletop() {
  const group = new THREE.Group();
  group.name = 'tabletop';
  // The mini tank has no desk: its grain is made when it first shows.
  const walnut = lazyTextureSet('walnut');
  const topMaterial = new THREE.MeshStandardMaterial({
    color: 0x2c3336,
    roughness: 0.9,
    metalness: 0,
    normalMap: walnut.normalMap,
    roughnessMap: walnut.roughnessMap,
  });
  const body = new THREE.MeshStandardMaterial({ color: 0x1e2427, roughness: 0.92, metalness: 0 });
  const unit = new THREE.BoxGeometry(1, 1, 1);
  const top = new THREE.Mesh(unit, topMaterial);
  const apron = new THREE.Mesh(unit, body);
  const foot = new THREE.Mesh(unit, body);
  for (const m of [top, apron, foot]) {
    m.receiveShadow = true;
    group.add(m);
  }
  top.onBeforeRender = () => walnut.fill();
  const black = new THREE.MeshStandardMaterial({ color: 0x0b0d0e, roughness: 0.7, metalness: 0.2 });
  const housing = new THREE.Mesh(unit, new THREE.MeshStandardMaterial({ color: 0x23282b, roughness: 0.5, metalness: 0.6 }));
  const baffle = new THREE.Mesh(unit, black);
  const emitter = new THREE.MeshBasicMaterial({ color: 0xffffff });
  const lens = new THREE.Mesh(unit, emitter);
  const cables = [new THREE.Mesh(unit, black), new THREE.Mesh(unit, black)];
  group.add(housing, baffle, lens, ...cables);
  return {
    group,
    emitter,
    // w, d: the base slab's width and depth; h: the tank's height.
    fit(w, d, h) {
      top.scale.set(1.26 * w, 0.24, 1.32 * d);
      top.position.set(0, -0.16, 0.08);
      apron.scale.set(1.2 * w, 0.42, 1.22 * d);
      apron.position.set(0, -0.44, 0);
      foot.scale.set(1.04 * w, 2.05, 1.02 * d);
      foot.position.set(0, -1.65, 0);
      const y = h + 0.88;
      housing.scale.set(0.84 * w, 0.14, 0.52);
      housing.position.set(0, y, 0);
      baffle.scale.set(0.84 * w - 0.04, 0.03, 0.46);
      baffle.position.set(0, y - 0.085, 0);
      lens.scale.set(0.84 * w - 0.12, 0.012, 0.34);
      lens.position.set(0, y - 0.106, 0);
      cables.forEach((c, k) => {
        c.scale.set(0.012, 30, 0.012);
        c.position.set((k === 0 ? -0.34 : 0.34) * w, y + 15.07, 0);
      });
    },
  };
}

function slab() {
  const mesh = new THREE.Mesh(
    new THREE.BoxGeometry(1, 1, 1),
    new THREE.MeshPhysicalMaterial({ color: 0x456e67, roughness: 0.18, metalness: 0, transmission: 0, clearcoat: 0.6 }),
  );
  mesh.name = 'base';
  mesh.receiveShadow = true;
  mesh.castShadow = true;
  return mesh;
}

// Builds every shell part. mirrors: the two side mirrors ({texture, matrix})
// handed to the side panes. Returns the groups, the parts that switch with
// tier and view, and the materials later steps talk to.
export function buildShell(U, cube, mirrors) {
  const shell = new THREE.Group();
  shell.name = 'shell';
  const world = new THREE.Group();
  world.name = 'under-tank';

  const back = backdrop(U);
  const base = slab();
  const { rear, sides, openWater } = panels(U);
  const sand = new THREE.Group();
  sand.name = 'sand';
  const { ground, edges: sandEdges } = hardscape(sand, U);
  const rail = lampRail();
  const desk = tabletop();
  const panes = glassBox(U, cube, mirrors);
  shell.add(rear, ...sides, openWater, sand, rail.group, panes.group);
  world.add(back, base, desk.group);

  return {
    shell,
    world,
    ground,
    sandPeak: groundPeak,
    glassMaterials: panes.materials,
    sideGlass: panes.sideMaterials,
    leftOptics: panes.leftOptics,
    railEmitter: rail.emitter,
    tableEmitter: desk.emitter,
    // Sizes the world-unit parts and the shell scale for a volume.
    fit(volume) {
      shell.scale.set(volume.scale.x, volume.scale.y, volume.scale.z);
      const w = volume.width + 0.12;
      const d = volume.depth + 0.12;
      base.scale.set(w, 0.085, d);
      base.position.set(0, -0.0425, 0);
      desk.fit(w, d, volume.height);
      back.position.set(0, volume.height * 0.5, 0);
    },
    // Shows the parts of a visibility record (tiers.js `visibility`).
    show(vis, sandScale) {
      back.visible = vis.backdrop;
      base.visible = vis.base;
      rear.visible = vis.rearPanel;
      for (const s of sides) s.visible = vis.sidePanels;
      openWater.visible = vis.openWater;
      sandEdges.visible = vis.sandEdges;
      rail.group.visible = vis.lampRail;
      desk.group.visible = vis.tabletop;
      panes.group.visible = vis.glass;
      sand.scale.set(sandScale, 1, sandScale);
    },
    setLeftOptics(visible) {
      for (const o of panes.leftOptics) o.visible = visible;
    },
    dispose() {
      disposeTree(shell);
      disposeTree(world);
    },
  };
}
