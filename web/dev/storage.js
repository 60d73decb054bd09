// Development check that windows share one page storage: each page writes
// its own mark and reports the marks of the others through the console.
const KEY = 'marevo.dev.storage-check';
const mark = `${Date.now()}-${Math.random().toString(36).slice(2)}`;
const out = document.getElementById('out');

function report(kind, value) {
  console.log(`marevo storage-${kind} ${value}`);
  out.textContent += `${kind} ${value}\n`;
}

window.addEventListener('storage', (event) => {
  if (event.key === KEY && event.newValue) report('seen', event.newValue);
});
const before = localStorage.getItem(KEY);
if (before) report('found', before);
localStorage.setItem(KEY, mark);
report('wrote', mark);
