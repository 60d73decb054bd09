// The account capsule of the info line. Until the account panel exists the
// studio stays local: the capsule reads "local", and a click explains it.
export function mountCloudCapsule({ doc, host, text }) {
  const capsule = doc.getElementById('cloud-capsule');
  const dialog = doc.getElementById('cloud-dialog');
  const hint = doc.getElementById('cloud-hint');

  function render() {
    if (capsule) capsule.textContent = text('cloudLocal');
    if (hint) hint.textContent = text('cloudLocalHint');
  }

  capsule?.addEventListener('click', () => {
    if (dialog && !dialog.open) dialog.showModal();
  });
  doc.getElementById('cloud-dialog-close')?.addEventListener('click', () => dialog?.close());

  // Whatever the answer, the account panel comes with the cloud itself;
  // until then "available" changes nothing here and a failure reads as
  // "no".
  const ignore = () => undefined;
  const check = () =>
    host
      ? Promise.resolve()
          .then(() => host.invoke('cloud_available', {}))
          .then(ignore, ignore)
      : Promise.resolve();
  render();
  return Object.freeze({ relocalize: render, check });
}
