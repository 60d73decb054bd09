// Development page: writes two inked drawn fish into the shared page
// storage, as the studio would after two saves, so the tank window shows
// them. It reports through the console what it wrote.
import { STORAGE_KEYS } from '/lib/storage-keys.js';
import { drawnRecord } from '/dev/drawn-records.js';

const fish = [
  drawnRecord({ id: 'draw-dev-nebula', ink: 139, body: '#6040d0' }),
  drawnRecord({ id: 'draw-dev-flame', ink: 135, body: '#e05020', size: 'small' }),
];
localStorage.setItem(STORAGE_KEYS.drawFish, JSON.stringify({ fish }));
const line = `marevo drawn-fish-written ${fish.length}`;
console.log(line);
document.getElementById('out').textContent = line;
