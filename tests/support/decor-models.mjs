// The decor models read from disk for node tests and benchmarks, in place
// of the page's fetches; listed files fail as a missing file would.
import fs from 'node:fs';
import path from 'node:path';
import { GLTFLoader } from 'three/addons/loaders/GLTFLoader.js';
import { DEFAULT_OUT } from '../../tools/gen-decor-models.mjs';

export function diskModelLoader({ dir = DEFAULT_OUT, missing = [], requests = [] } = {}) {
  return async (file) => {
    requests.push(file);
    if (missing.includes(file)) throw new Error(`${file}_1k.gltf: not found`);
    const folder = path.join(dir, file);
    const json = JSON.parse(fs.readFileSync(path.join(folder, `${file}_1k.gltf`), 'utf8'));
    const bin = fs.readFileSync(path.join(folder, json.buffers[0].uri));
    delete json.buffers[0].uri;
    const gltf = await new GLTFLoader().parseAsync(glb(json, bin), '');
    return gltf.scene;
  };
}

// One binary glTF holding the JSON and its buffer, so nothing is fetched.
function glb(json, bin) {
  const pad = (buf, fill) => Buffer.concat([buf, Buffer.alloc((4 - (buf.length % 4)) % 4, fill)]);
  const text = pad(Buffer.from(JSON.stringify(json)), 0x20);
  const body = pad(bin, 0);
  const chunk = (data, type) => {
    const head = Buffer.alloc(8);
    head.writeUInt32LE(data.length, 0);
    head.writeUInt32LE(type, 4);
    return Buffer.concat([head, data]);
  };
  const chunks = Buffer.concat([chunk(text, 0x4e4f534a), chunk(body, 0x004e4942)]);
  const header = Buffer.alloc(12);
  header.writeUInt32LE(0x46546c67, 0);
  header.writeUInt32LE(2, 4);
  header.writeUInt32LE(12 + chunks.length, 8);
  const all = Buffer.concat([header, chunks]);
  return all.buffer.slice(all.byteOffset, all.byteOffset + all.length);
}

// The studio's starting scape, as the decor record reads it back.
export const DEFAULT_SCAPE = Object.freeze(
  [
    ['azalea_driftwood', -0.9, -0.45, 0.35, 1.4],
    ['seiryu_rock_s', 0.75, 0, -0.4, 1.4],
    ['seiryu_rock_s', 1.4, 0.55, 0.9, 1],
    ['vallisneria_tuft', -1.42, -1.4, 0.2, 1.4],
    ['red_rotala', 1.15, -1.3, 0.3, 1.4],
    ['glass_diffuser', -1.65, -0.8, 0, 1],
  ].map(([kind, x, z, yaw, scale], i) => Object.freeze({ id: i + 1, kind, pose: Object.freeze({ x, z, yaw, scale }) })),
);
