// The hand-made bottle models: fetched once per address (a failure is
// remembered and never retried), size-capped, parsed and checked against
// the node contract. A registry maps ink ids to addresses; the module's
// shared one serves the real assets.
import { GLTFLoader } from 'three/addons/loaders/GLTFLoader.js';
import { MODEL_LIMITS, checkBottleModel } from './model-contract.js';

export const BOTTLE_MODEL_URLS = Object.freeze({ t6_soulflame: '/assets/models/bottles/t6_soulflame.glb' });

async function fetchCapped(url) {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`${url}: HTTP ${response.status}`);
  const declared = Number(response.headers.get('content-length'));
  if (declared > MODEL_LIMITS.bytes) throw new Error(`${url}: ${declared} bytes`);
  // Read no more than the cap, whatever the header said.
  const reader = response.body.getReader();
  const chunks = [];
  let size = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    size += value.byteLength;
    if (size > MODEL_LIMITS.bytes) {
      reader.cancel();
      throw new Error(`${url}: more than ${MODEL_LIMITS.bytes} bytes`);
    }
    chunks.push(value);
  }
  const bytes = new Uint8Array(size);
  let at = 0;
  for (const chunk of chunks) {
    bytes.set(chunk, at);
    at += chunk.byteLength;
  }
  return bytes.buffer;
}

async function loadTemplate(url) {
  const bytes = await fetchCapped(url);
  const gltf = await new GLTFLoader().parseAsync(bytes, '');
  // The file's own node names: the loader makes repeated names unique.
  const nodes = gltf.parser.json.nodes ?? [];
  const nameOf = (object) => {
    const index = gltf.parser.associations.get(object)?.nodes;
    return typeof nodes[index]?.name === 'string' ? nodes[index].name : '';
  };
  const checked = checkBottleModel(gltf.scene, nameOf);
  if (checked instanceof Error) throw new Error(`${url}: ${checked.message}`);
  return checked;
}

export function createModelRegistry(urls = BOTTLE_MODEL_URLS) {
  const loads = new Map(); // url → promise of template or null
  const templates = new Map(); // url → template
  const failures = new Map(); // url → Error
  const urlOf = (id) => (Object.hasOwn(urls, id) ? urls[id] : null);
  return {
    has: (id) => urlOf(id) !== null,
    ids: () => Object.keys(urls),
    // The checked template once loaded, else null.
    ready: (id) => templates.get(urlOf(id)) ?? null,
    failure: (id) => failures.get(urlOf(id)) ?? null,
    // Settles with the template, or null when the model is refused.
    load(id) {
      const url = urlOf(id);
      if (url === null) return Promise.resolve(null);
      if (!loads.has(url)) {
        loads.set(
          url,
          loadTemplate(url).then(
            (template) => (templates.set(url, template), template),
            (error) => (failures.set(url, error), null),
          ),
        );
      }
      return loads.get(url);
    },
  };
}

export const sharedModels = createModelRegistry();
