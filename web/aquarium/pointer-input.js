// Pointer input on the canvas and from the desktop: the fish pointer,
// hover and desktop ripples, and a click that picks decor or feeds.
import * as THREE from 'three';
import { DESKTOP_INTERVAL, DESKTOP_MIN_MOVE, DRAG_PIXELS, fractionToPointer, hoverRippleDue, pickMiddle, pickWater } from './pointer.js';

// tank: the record of parts (state, U, decor read when used).
// ripple(point, strong, source), feed(x, z) and onDecorPick(id) are the
// tank's answers to a pointer.
export function createPointerInput(tank, { ripple, feed, onDecorPick }) {
  const { canvas, camera } = tank.stage;
  const { state, U } = tank;
  const raycaster = new THREE.Raycaster();
  const ndc = new THREE.Vector2();

  // The camera ray through a point in device coordinates.
  function rayAt(x, y) {
    ndc.set(x, y);
    raycaster.setFromCamera(ndc, camera);
    const { origin, direction } = raycaster.ray;
    return { origin: origin.toArray(), dir: direction.toArray() };
  }
  function pointerNdc(event) {
    const r = canvas.getBoundingClientRect();
    return { x: ((event.clientX - r.left) / r.width) * 2 - 1, y: 1 - ((event.clientY - r.top) / r.height) * 2 };
  }
  const pick = (p) => pickWater(rayAt(p.x, p.y), state.volume.level, state.volume.halfWidth, state.volume.halfDepth);

  let press = null;
  let lastHover = null;
  let lastDesktop = null;

  const listeners = {
    pointerdown(event) {
      if (event.button !== 0) return;
      state.fishPointer = null;
      press = { x: event.clientX, y: event.clientY, dragged: false };
    },
    pointermove(event) {
      if (press && event.buttons) {
        if (Math.hypot(event.clientX - press.x, event.clientY - press.y) > DRAG_PIXELS) press.dragged = true;
        return;
      }
      if (event.pointerType !== 'mouse' || event.buttons) return;
      const p = pointerNdc(event);
      state.fishPointer = p;
      const hit = pick(p);
      const now = U.clockTime.value;
      if (hit && hoverRippleDue(now, hit, lastHover) && ripple(hit, false, 'hover')) lastHover = { time: now, x: hit.x, z: hit.z };
    },
    pointerup(event) {
      const down = press;
      press = null;
      if (!down || event.button !== 0 || down.dragged) return;
      if (Math.hypot(event.clientX - down.x, event.clientY - down.y) > DRAG_PIXELS) return;
      const p = pointerNdc(event);
      rayAt(p.x, p.y);
      const decorId = tank.decor?.pick(raycaster.ray) ?? null;
      if (decorId !== null) {
        onDecorPick(decorId);
        return;
      }
      const water = pick(p);
      if (water) {
        ripple(water, true, 'click');
        feed(water.x, water.z);
        return;
      }
      const front = pickMiddle(rayAt(p.x, p.y), state.volume.level, state.volume.halfWidth);
      if (front) {
        ripple({ x: front.x, z: 0 }, false, 'click');
        feed(front.x, 0);
      }
    },
    pointercancel() {
      state.fishPointer = null;
    },
    pointerleave() {
      state.fishPointer = null;
    },
  };
  for (const [type, listener] of Object.entries(listeners)) canvas.addEventListener(type, listener);

  return {
    rayAt,
    // The attached giant tank's cursor, in page fractions (immersive view
    // only, not while asleep).
    desktopPointer(f) {
      if (state.view !== 'immersive' || state.sleeping) return;
      const p = fractionToPointer(f, false);
      if (!p) {
        state.fishPointer = null;
        state.desktopPointer = null;
        return;
      }
      const last = state.desktopPointer;
      if (last && Math.hypot(f.x - last.x, f.y - last.y) < DESKTOP_MIN_MOVE) return;
      state.desktopPointer = { x: f.x, y: f.y };
      state.fishPointer = p;
      const now = U.clockTime.value;
      if (lastDesktop !== null && now - lastDesktop < DESKTOP_INTERVAL) return;
      const hit = pick(p);
      if (hit && ripple(hit, false, 'desktop')) lastDesktop = now;
    },
    // The attached mini tank's cursor: the fish pointer only, no ripples.
    miniWallpaperPointer(f) {
      if (state.tier !== 'mini') return;
      state.fishPointer = fractionToPointer(f, true);
    },
    dispose() {
      for (const [type, listener] of Object.entries(listeners)) canvas.removeEventListener(type, listener);
    },
  };
}
