// The cabinet's furniture: wooden shelf boards, brass name plates with the
// ink's name and code, and the coloured contact glow under an owned bottle.
import * as THREE from 'three';

// Wide as a shelf of six leaves room for, with the name in letters large
// enough to read when the whole cabinet is in view.
const PLATE = Object.freeze({ width: 1.8, height: 0.42, pixels: [480, 112] });

function plateTexture(doc, { name, code }) {
  const canvas = doc.createElement('canvas');
  [canvas.width, canvas.height] = PLATE.pixels;
  const g = canvas.getContext('2d');
  const gradient = g.createLinearGradient(0, 0, 0, canvas.height);
  gradient.addColorStop(0, '#e2bd6c');
  gradient.addColorStop(1, '#8d6428');
  g.fillStyle = gradient;
  g.fillRect(0, 0, canvas.width, canvas.height);
  g.strokeStyle = '#5a3e14';
  g.lineWidth = 4;
  g.strokeRect(3, 3, canvas.width - 6, canvas.height - 6);
  g.fillStyle = '#2a1b06';
  g.textAlign = 'center';
  g.textBaseline = 'middle';
  g.font = '600 46px sans-serif';
  g.fillText(name, canvas.width / 2, 42, canvas.width - 20);
  g.font = '600 24px sans-serif';
  g.fillText(code, canvas.width / 2, 86, canvas.width - 20);
  const texture = new THREE.CanvasTexture(canvas);
  texture.colorSpace = THREE.SRGBColorSpace;
  return texture;
}

export function createShelfProps(doc) {
  const owned = [];
  const own = (item) => (owned.push(item), item);
  const plateGeometry = own(new THREE.PlaneGeometry(PLATE.width, PLATE.height));
  const boardMaterial = own(new THREE.MeshStandardMaterial({ color: 0x5b3a22, roughness: 0.75 }));
  const glowGeometry = own(new THREE.CircleGeometry(0.7, 32).rotateX(-Math.PI / 2));
  return {
    // The cabinet's dark back panel, behind every shelf.
    back(width, height, centreY) {
      const mesh = new THREE.Mesh(
        own(new THREE.PlaneGeometry(width * 3, height * 3)),
        own(new THREE.MeshStandardMaterial({ color: 0x0b1a28, roughness: 0.9 })),
      );
      mesh.position.set(0, centreY, -1.2);
      mesh.name = 'CabinetBack';
      return mesh;
    },
    board(width, y, x = 0) {
      const mesh = new THREE.Mesh(own(new THREE.BoxGeometry(width, 0.14, 1.4)), boardMaterial);
      mesh.position.set(x, y - 0.07, 0);
      mesh.name = 'ShelfBoard';
      return mesh;
    },
    plate(texts) {
      const texture = own(plateTexture(doc, texts));
      const mesh = new THREE.Mesh(
        plateGeometry,
        own(new THREE.MeshStandardMaterial({ map: texture, metalness: 0.6, roughness: 0.35, emissive: 0x201406, emissiveMap: texture })),
      );
      mesh.name = 'Plate';
      mesh.userData.plate = { ...texts };
      return mesh;
    },
    glow(colour) {
      const mesh = new THREE.Mesh(
        glowGeometry,
        own(new THREE.MeshBasicMaterial({ color: colour, transparent: true, opacity: 0.35, depthWrite: false, blending: THREE.AdditiveBlending })),
      );
      mesh.name = 'ContactGlow';
      return mesh;
    },
    dispose() {
      for (const item of owned) item.dispose();
      owned.length = 0;
    },
  };
}
