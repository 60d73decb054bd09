// Mesh building blocks of the generated decor models: plain arrays of
// positions, vertex colours and triangle indices, merged and measured here,
// so the generator stays a list of recipes. Pure node, no three.js.

export function emptyMesh() {
  return { positions: [], colors: [], indices: [] };
}

export function vertexCount(mesh) {
  return mesh.positions.length / 3;
}

export function merge(...meshes) {
  const out = emptyMesh();
  for (const m of meshes) {
    const base = vertexCount(out);
    out.positions.push(...m.positions);
    out.colors.push(...m.colors);
    for (const i of m.indices) out.indices.push(base + i);
  }
  return out;
}

// Icosphere of radius 1 with `levels` subdivisions; vertices shared.
export function icosphere(levels) {
  const t = (1 + Math.sqrt(5)) / 2;
  const verts = [
    [-1, t, 0],
    [1, t, 0],
    [-1, -t, 0],
    [1, -t, 0],
    [0, -1, t],
    [0, 1, t],
    [0, -1, -t],
    [0, 1, -t],
    [t, 0, -1],
    [t, 0, 1],
    [-t, 0, -1],
    [-t, 0, 1],
  ].map(unit);
  let faces = [
    [0, 11, 5],
    [0, 5, 1],
    [0, 1, 7],
    [0, 7, 10],
    [0, 10, 11],
    [1, 5, 9],
    [5, 11, 4],
    [11, 10, 2],
    [10, 7, 6],
    [7, 1, 8],
    [3, 9, 4],
    [3, 4, 2],
    [3, 2, 6],
    [3, 6, 8],
    [3, 8, 9],
    [4, 9, 5],
    [2, 4, 11],
    [6, 2, 10],
    [8, 6, 7],
    [9, 8, 1],
  ];
  for (let l = 0; l < levels; l++) {
    const middle = new Map();
    const mid = (a, b) => {
      const key = a < b ? `${a},${b}` : `${b},${a}`;
      let k = middle.get(key);
      if (k === undefined) {
        k = verts.length;
        verts.push(unit([(verts[a][0] + verts[b][0]) / 2, (verts[a][1] + verts[b][1]) / 2, (verts[a][2] + verts[b][2]) / 2]));
        middle.set(key, k);
      }
      return k;
    };
    const next = [];
    for (const [a, b, c] of faces) {
      const ab = mid(a, b);
      const bc = mid(b, c);
      const ca = mid(c, a);
      next.push([a, ab, ca], [b, bc, ab], [c, ca, bc], [ab, bc, ca]);
    }
    faces = next;
  }
  return { verts, faces };
}

function unit(v) {
  const l = Math.hypot(v[0], v[1], v[2]);
  return [v[0] / l, v[1] / l, v[2] / l];
}

// A closed blob: every unit direction d is moved to shape(d) → [x, y, z],
// coloured by paint(point, d) → [r, g, b].
export function blob(levels, shape, paint) {
  const { verts, faces } = icosphere(levels);
  const mesh = emptyMesh();
  for (const d of verts) {
    const p = shape(d);
    mesh.positions.push(...p);
    mesh.colors.push(...paint(p, d));
  }
  // Outward winding: icosphere faces are counter-clockwise seen from outside.
  for (const f of faces) mesh.indices.push(f[0], f[1], f[2]);
  return mesh;
}

// A tube along a polyline: path [[x, y, z]…], radius(i, t) per ring,
// `sides` vertices a ring, both ends capped. paint(point, t) → rgb.
export function tube(path, radius, sides, paint) {
  const mesh = emptyMesh();
  const rings = path.length;
  for (let i = 0; i < rings; i++) {
    const t = rings > 1 ? i / (rings - 1) : 0;
    const a = path[Math.max(0, i - 1)];
    const b = path[Math.min(rings - 1, i + 1)];
    const dir = unit([b[0] - a[0], b[1] - a[1], b[2] - a[2]]);
    const ref = Math.abs(dir[1]) < 0.9 ? [0, 1, 0] : [1, 0, 0];
    const u = unit(cross(ref, dir));
    const v = cross(dir, u);
    const r = radius(i, t);
    for (let s = 0; s < sides; s++) {
      const angle = (2 * Math.PI * s) / sides;
      const c = Math.cos(angle);
      const sn = Math.sin(angle);
      const p = [path[i][0] + r * (c * u[0] + sn * v[0]), path[i][1] + r * (c * u[1] + sn * v[1]), path[i][2] + r * (c * u[2] + sn * v[2])];
      mesh.positions.push(...p);
      mesh.colors.push(...paint(p, t));
    }
  }
  for (let i = 0; i < rings - 1; i++) {
    for (let s = 0; s < sides; s++) {
      const a = i * sides + s;
      const b = i * sides + ((s + 1) % sides);
      const c = a + sides;
      const d = b + sides;
      mesh.indices.push(a, c, b, b, c, d);
    }
  }
  for (const [ring, flip] of [
    [0, true],
    [rings - 1, false],
  ]) {
    const centre = mesh.positions.length / 3;
    mesh.positions.push(...path[ring]);
    mesh.colors.push(...paint(path[ring], ring === 0 ? 0 : 1));
    for (let s = 0; s < sides; s++) {
      const a = ring * sides + s;
      const b = ring * sides + ((s + 1) % sides);
      if (flip) mesh.indices.push(centre, a, b);
      else mesh.indices.push(centre, b, a);
    }
  }
  return mesh;
}

// A thin surface over a (u, v) grid: point(u, v) → xyz, paint(u, v) → rgb.
// Leaves are drawn from both sides, so the winding does not matter.
export function sheet(columns, rows, point, paint) {
  const mesh = emptyMesh();
  for (let j = 0; j <= rows; j++) {
    for (let i = 0; i <= columns; i++) {
      const u = i / columns;
      const v = j / rows;
      mesh.positions.push(...point(u, v));
      mesh.colors.push(...paint(u, v));
    }
  }
  for (let j = 0; j < rows; j++) {
    for (let i = 0; i < columns; i++) {
      const a = j * (columns + 1) + i;
      const b = a + 1;
      const c = a + columns + 1;
      const d = c + 1;
      mesh.indices.push(a, b, c, b, d, c);
    }
  }
  return mesh;
}

export function cross(a, b) {
  return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]];
}

export function bounds(mesh) {
  const min = [Infinity, Infinity, Infinity];
  const max = [-Infinity, -Infinity, -Infinity];
  const p = mesh.positions;
  for (let i = 0; i < p.length; i += 3) {
    for (let k = 0; k < 3; k++) {
      min[k] = Math.min(min[k], p[i + k]);
      max[k] = Math.max(max[k], p[i + k]);
    }
  }
  return { min, max };
}

// Smooth vertex normals from the triangles (area weighted).
export function vertexNormals(mesh) {
  const p = mesh.positions;
  const n = new Float64Array(p.length);
  const ix = mesh.indices;
  for (let t = 0; t < ix.length; t += 3) {
    const a = 3 * ix[t];
    const b = 3 * ix[t + 1];
    const c = 3 * ix[t + 2];
    const e1 = [p[b] - p[a], p[b + 1] - p[a + 1], p[b + 2] - p[a + 2]];
    const e2 = [p[c] - p[a], p[c + 1] - p[a + 1], p[c + 2] - p[a + 2]];
    const f = cross(e1, e2);
    for (const v of [a, b, c]) {
      n[v] += f[0];
      n[v + 1] += f[1];
      n[v + 2] += f[2];
    }
  }
  const out = new Float32Array(p.length);
  for (let i = 0; i < p.length; i += 3) {
    const l = Math.hypot(n[i], n[i + 1], n[i + 2]);
    if (l > 1e-12) {
      out[i] = n[i] / l;
      out[i + 1] = n[i + 1] / l;
      out[i + 2] = n[i + 2] / l;
    } else out[i + 1] = 1;
  }
  return out;
}

export const clamp01 = (v) => Math.max(0, Math.min(1, v));
