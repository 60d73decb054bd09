// Shader programs compiled ahead, so that a costly pass does not hold the
// page. The first call that needs a program's state (its log, uniforms and
// attributes) waits for the graphics process to finish everything asked
// before it, so a pass that meets a new program halfway through waits
// behind its own earlier drawing. Here a pass is first rehearsed on a
// renderer that compiles instead of drawing; the programs are then read
// once they have linked, between tasks, and the real pass finds them all
// ready and only queues its drawing.
//
// The programs stay in the renderer's cache only while a material holds
// them: keep the rehearsal's materials until the real pass has run.

// The renderer as `pass` sees it, with render() compiling the scene for
// the render target set at that moment instead of drawing it.
export function compilingRenderer(renderer) {
  return new Proxy(renderer, {
    get(target, name) {
      if (name === 'render') return (scene, camera) => void target.compile(scene, camera);
      const value = Reflect.get(target, name);
      return typeof value === 'function' ? value.bind(target) : value;
    },
  });
}

const linked = (program) => typeof program.isReady !== 'function' || program.isReady();

// Waits, through `pause` (resolves false to stop), until every program of
// the renderer has linked, then reads each program's state once, so no
// later draw has to wait for it. Resolves whether it got there.
export async function readProgramsWhenLinked(renderer, pause) {
  while (!renderer.info.programs.every(linked)) {
    if (!(await pause())) return false;
  }
  for (const program of renderer.info.programs) {
    program.getUniforms?.();
    program.getAttributes?.();
  }
  return true;
}
