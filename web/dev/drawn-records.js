// Development helper: drawn-fish records made in the page, a small fish
// drawing (an ellipse body with an eye, head on the right) and its ink map
// covering the body with one ink (a catalog index, 0 for none).
export function drawnRecord({ id, ink = 0, body = '#e07040', width = 240, height = 160, mapWidth = width, mapHeight = height, size = 'medium' }) {
  const canvas = (w, h) => Object.assign(document.createElement('canvas'), { width: w, height: h });
  const ellipse = (ctx, w, h) => {
    ctx.beginPath();
    ctx.ellipse(w * 0.5, h * 0.5, w * 0.44, h * 0.36, 0, 0, Math.PI * 2);
    ctx.fill();
  };
  const art = canvas(width, height);
  const a = art.getContext('2d');
  a.fillStyle = body;
  ellipse(a, width, height);
  a.fillStyle = '#1a1a1a';
  a.beginPath();
  a.arc(width * 0.8, height * 0.45, height * 0.06, 0, Math.PI * 2);
  a.fill();
  const record = { id, name: id, png: art.toDataURL('image/png'), size, inTank: true, fx: {} };
  if (ink > 0) {
    const map = canvas(mapWidth, mapHeight);
    const m = map.getContext('2d');
    m.fillStyle = '#000000';
    m.fillRect(0, 0, mapWidth, mapHeight);
    m.fillStyle = `rgb(${ink}, 255, 0)`;
    ellipse(m, mapWidth, mapHeight);
    record.inkMap = map.toDataURL('image/png');
  }
  return record;
}
