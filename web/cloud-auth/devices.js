// One device of the device list as a line of text: name · version · last
// seen · revoked, empty parts left out.
const text = (value) => (typeof value === 'string' ? value.trim() : '');

// Seconds below 10^12, milliseconds from there on.
function lastSeenMs(value) {
  if (typeof value !== 'number' || !Number.isFinite(value) || value <= 0) return null;
  return value < 1e12 ? value * 1000 : value;
}

function localDate(date, lang) {
  try {
    return date.toLocaleDateString(lang || undefined);
  } catch {
    // A language tag the browser does not know: its own format then.
    return date.toLocaleDateString();
  }
}

export function deviceLine(device, copy, lang) {
  const parts = [text(device.deviceName) || text(device.device_name) || copy('cloudDeviceUnknown')];
  parts.push(text(device.appVersion) || text(device.app_version));
  const seen = lastSeenMs(device.lastSeenAt ?? device.last_seen_at);
  if (seen !== null) {
    const date = new Date(seen);
    if (!Number.isNaN(date.getTime())) parts.push(localDate(date, lang));
  }
  if (device.revoked === true) parts.push(copy('deviceRevoked'));
  return parts.filter(Boolean).join(' · ');
}
