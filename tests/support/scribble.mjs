// Strokes on the drawing board of a real studio page, across the part of
// the canvas its box shows.
export async function visibleCanvasBox(page) {
  const canvas = await page.locator('#draw-canvas').boundingBox();
  const sheet = await page.locator('.draw-sheet-box').boundingBox();
  const x = Math.max(canvas.x, sheet.x);
  const y = Math.max(canvas.y, sheet.y);
  return {
    x,
    y,
    width: Math.min(canvas.x + canvas.width, sheet.x + sheet.width) - x,
    height: Math.min(canvas.y + canvas.height, sheet.y + sheet.height) - y,
  };
}

// A free-colour scribble across the middle of what the sheet shows.
export async function drawScribble(page, { wave = true } = {}) {
  const box = await visibleCanvasBox(page);
  const at = (fx, fy) => [box.x + box.width * fx, box.y + box.height * fy];
  await page.mouse.move(...at(0.3, 0.5));
  await page.mouse.down();
  for (let i = 1; i <= 24; i++) await page.mouse.move(...at(0.3 + i * 0.016, 0.5 + (wave ? Math.sin(i / 3) * 0.08 : 0)));
  await page.mouse.up();
}
