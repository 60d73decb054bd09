// A lost WebGL context stops the frame loop; a restored one rebuilds the
// room's environment maps and starts again from frame 0.
import { buildEnvironment } from './environment.js';
import { setEnvironment } from '../shaders.js';
import { opticsMaterials } from './presentation.js';
import { resize } from './sizing.js';

export function watchContext(tank) {
  const { canvas, renderer, scene } = tank.stage;
  const { state } = tank;
  function lost(event) {
    event.preventDefault();
    state.contextLost = true;
    tank.loop.cancel();
  }
  function restored() {
    const old = tank.environment;
    tank.environment = buildEnvironment(renderer, tank.stage.halfFloat);
    scene.environment = tank.environment.capture();
    for (const m of opticsMaterials(tank)) setEnvironment(m, tank.environment.cube);
    old.dispose();
    state.frame = 0;
    state.contextLost = false;
    renderer.shadowMap.needsUpdate = true;
    state.shadowsDirty = true;
    resize(tank);
    tank.loop.restart();
  }
  canvas.addEventListener('webglcontextlost', lost);
  canvas.addEventListener('webglcontextrestored', restored);
  return {
    dispose() {
      canvas.removeEventListener('webglcontextlost', lost);
      canvas.removeEventListener('webglcontextrestored', restored);
    },
  };
}
