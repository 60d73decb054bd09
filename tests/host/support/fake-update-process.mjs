// The fake update service (tests/support/fake-update-feed.mjs) for the
// host tests and benchmarks, driven over standard input and output, one
// JSON object a line:
//   node fake-update-process.mjs <folder for the certificates>
// On start it makes a test CA, starts the service and its proxy, finds a
// port nothing listens on, and prints
//   {"port", "proxyPort", "closedPort", "caFile", "publicKey"}.
// Then each line in is one command and gets one line out:
//   {"op":"envelope","release":{...},"overBase64":false} -> {"text":"..."}
//   {"op":"route","key":"GET /latest.json","answer":{...}} -> {"sha256","bytes"}
//   {"op":"requests"}  -> {"requests":[...]}
//   {"op":"tunnels"}   -> {"tunnels":[{"method","target"}]}
//   {"op":"clear"}     -> {"ok":true}
// It ends when its input does.
import { startFakeUpdateFeed } from '../../support/fake-update-feed.mjs';
import { makeTestCa } from '../../support/test-ca.mjs';
import { closedPort, serveCommands, writeLine } from './node-process.mjs';

const folder = process.argv[2];
const ca = makeTestCa(folder, 'update');
const feed = await startFakeUpdateFeed(ca);

writeLine({
  port: feed.port,
  proxyPort: feed.proxyPort,
  closedPort: await closedPort(),
  caFile: ca.caFile,
  publicKey: feed.publicKey,
});

const commands = {
  envelope: ({ release, overBase64 }) => ({ text: feed.envelope(release, { overBase64 }) }),
  route: ({ key, answer }) => feed.route(key, answer) ?? { ok: true },
  requests: () => ({ requests: feed.requests }),
  tunnels: () => ({ tunnels: feed.tunnels }),
  clear() {
    feed.clear();
    return { ok: true };
  },
};

serveCommands(commands, () => feed.close());
