import assert from 'node:assert/strict';
import { test } from 'node:test';
import { fishLight, presets, themeSettings } from '../../../web/aquarium/light-presets.js';

test('presets hold the three scenes', () => {
  assert.deepEqual(Object.keys(presets), ['day', 'sunset', 'night']);
  assert.equal(presets.day.room, 0x222f34);
  assert.equal(presets.sunset.sun, 0xffad60);
  assert.equal(presets.night.hue, 0x2c8bb5);
  assert.deepEqual(
    [presets.night.key, presets.night.ambient, presets.night.env, presets.night.energy, presets.night.exp, presets.night.bloom],
    [1.15, 0.52, 0.36, 0.94, 1.08, 0.22],
  );
  assert.ok(Object.isFrozen(presets.day));
});

test('each scene sets colours, lights, exposure and bloom', () => {
  const rows = [
    // scene, fill, lamp, table emitter scale, exposure, bloom
    ['day', 0.54, 13, 3.4, 1.06, 0.14],
    ['sunset', 0.54, 13, 3.4, 1.02, 0.18],
    ['night', 0.7, 9, 2.4, 1.08, 0.22],
  ];
  for (const [scene, fill, lamp, table, exposure, bloom] of rows) {
    const s = themeSettings(scene);
    const p = presets[scene];
    assert.deepEqual([s.lightTint, s.waterHue, s.causticTint, s.panelLow, s.panelHigh, s.roomColor], [p.led, p.hue, p.caustic, p.low, p.high, p.room]);
    assert.deepEqual([s.envPower, s.environmentIntensity, s.ledStrength], [p.env, p.env, p.energy]);
    assert.deepEqual(s.hemisphere, { color: p.fill, intensity: p.ambient });
    assert.deepEqual(s.key, { color: p.sun, intensity: p.key });
    assert.deepEqual(s.fill, { color: p.fill, intensity: fill });
    assert.deepEqual(s.lamp, { color: p.led, intensity: lamp });
    assert.deepEqual(s.tableEmitter, { color: p.led, scale: table });
    assert.deepEqual(s.railEmitter, { color: 0xc8d6d8, emissive: p.led, intensity: 0.95 });
    assert.deepEqual([s.exposure, s.bloom, s.fishLight, s.lightTintScale], [exposure, bloom, 1.06, 1]);
  }
});

test('off keeps the night colours and dims every light', () => {
  const off = themeSettings('off');
  const night = presets.night;
  assert.deepEqual([off.waterHue, off.panelLow, off.roomColor, off.lightTint], [night.hue, night.low, night.room, night.led]);
  assert.deepEqual(
    [
      off.ledStrength,
      off.envPower,
      off.environmentIntensity,
      off.hemisphere.intensity,
      off.key.intensity,
      off.fill.intensity,
      off.lamp.intensity,
      off.lightTintScale,
    ],
    [0.14, 0.18, 0.28, 0.39, 0.24, 0.22, 0, 0.22],
  );
  assert.deepEqual(off.railEmitter, { color: 0x425051, emissive: night.led, intensity: 0 });
  assert.deepEqual(off.tableEmitter, { color: 0x263236, scale: 1 });
  assert.equal(off.fishLight, 0.38);
  assert.equal(off.exposure, night.exp);
  assert.equal(fishLight('night'), 1.06);
});

test('unknown scenes are ignored', () => {
  for (const s of ['dusk', '', null, undefined, 'DAY']) assert.equal(themeSettings(s), null);
});
