// The camera's framing: views placed at once or eased towards, the orbit
// limits they set, and the fixed cat-corner pose of the attached mini tank.
import * as THREE from 'three';
import { TRANSITION_DONE, catCornerPose, frameView, inViewDistance, transitionFactor } from './framing.js';
import { setUniform } from './uniforms.js';

// state: the tank state record (tier, view, volume, limits are read);
// surface: the water material, which needs the camera's near and far planes.
export function createCameraRig({ camera, controls }, surface, state) {
  let transition = null;
  let catLock = null;
  let viewKind = 'mini';

  function setWaterPlanes() {
    setUniform(surface, 'cameraNear', camera.near);
    setUniform(surface, 'cameraFar', camera.far);
  }

  function place(goal) {
    camera.position.set(...goal.position);
    controls.target.set(...goal.target);
    camera.fov = goal.fov;
    camera.updateProjectionMatrix();
    controls.update();
    setWaterPlanes();
  }

  function applyCatCorner() {
    transition = null;
    camera.zoom = 1;
    place(catCornerPose());
  }

  // The immersive view always frames "wallpaper" and the mini tier "mini",
  // both at once; the cat corner overrides every view.
  function setView(mode, instant) {
    if (catLock) {
      applyCatCorner();
      return;
    }
    let kind = mode;
    if (state.view === 'immersive') {
      kind = 'wallpaper';
      instant = true;
    } else if (state.tier === 'mini') {
      kind = 'mini';
      instant = true;
    }
    viewKind = kind;
    const goal = frameView(kind, state.volume, camera.aspect, state.limits.min);
    if (goal.orbitMax !== null) controls.maxDistance = goal.orbitMax;
    camera.far = goal.far ?? 95;
    if (instant) {
      transition = null;
      place(goal);
    } else {
      transition = goal;
    }
  }

  const goalPosition = new THREE.Vector3();
  const goalTarget = new THREE.Vector3();
  function stepTransition(dt) {
    if (!transition) return;
    const f = transitionFactor(dt);
    goalPosition.set(...transition.position);
    goalTarget.set(...transition.target);
    camera.position.lerp(goalPosition, f);
    controls.target.lerp(goalTarget, f);
    camera.fov += (transition.fov - camera.fov) * f;
    camera.updateProjectionMatrix();
    if (camera.position.distanceTo(goalPosition) < TRANSITION_DONE) {
      place(transition);
      transition = null;
    }
  }

  // The user's orbit and zoom stop where the tank would start to leave the
  // window: the camera moves back along its direction to the distance at
  // which the framed tank fits the whole screen. Within the orbit's angle
  // limits that distance always exists.
  const offset = new THREE.Vector3();
  function keepTankInView() {
    if (catLock || transition || state.view === 'immersive') return;
    offset.subVectors(camera.position, controls.target);
    const distance = offset.length();
    if (!(distance > 1e-6)) return;
    offset.divideScalar(distance);
    const target = controls.target.toArray();
    const need = inViewDistance(viewKind, state.volume, target, offset.toArray(), camera.fov, camera.aspect);
    if (Number.isFinite(need) && distance < need) camera.position.copy(controls.target).addScaledVector(offset, need);
  }

  // Grabbing the orbit controls cancels a transition.
  const grabbed = () => {
    transition = null;
  };
  controls.addEventListener('start', grabbed);

  return {
    get atCatCorner() {
      return catLock !== null;
    },
    setView,
    // After a resize: the cat corner again, or the current view (at once
    // unless a transition runs) outside the mini tier, whose user orbit stays.
    reframe() {
      if (catLock) applyCatCorner();
      else if (state.tier !== 'mini') setView(viewKind, transition === null);
    },
    // Locks the camera to the cat corner (mini tier only) or gives back the
    // camera saved when it locked. True when the lock changed.
    lockCatCorner(on) {
      const want = Boolean(on);
      if (want === Boolean(catLock)) return false;
      if (want && state.tier !== 'mini') return false;
      if (want) {
        catLock = {
          position: camera.position.clone(),
          target: controls.target.clone(),
          zoom: camera.zoom,
          fov: camera.fov,
          enabled: controls.enabled,
          damping: controls.enableDamping,
        };
        controls.enabled = false;
        applyCatCorner();
      } else {
        const saved = catLock;
        catLock = null;
        camera.position.copy(saved.position);
        controls.target.copy(saved.target);
        camera.zoom = saved.zoom;
        camera.fov = saved.fov;
        camera.updateProjectionMatrix();
        controls.enabled = saved.enabled;
        controls.enableDamping = saved.damping;
        controls.update();
      }
      return true;
    },
    update(dt) {
      stepTransition(dt);
      controls.update();
      keepTankInView();
    },
    dispose() {
      controls.removeEventListener('start', grabbed);
    },
  };
}
