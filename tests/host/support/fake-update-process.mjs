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
import { createServer } from 'node:net';
import { createInterface } from 'node:readline';
import { startFakeUpdateFeed } from '../../support/fake-update-feed.mjs';
import { makeTestCa } from '../../support/test-ca.mjs';

const folder = process.argv[2];
const ca = makeTestCa(folder, 'update');
const feed = await startFakeUpdateFeed(ca);

const closed = createServer();
await new Promise((resolve) => closed.listen(0, '127.0.0.1', resolve));
const closedPort = closed.address().port;
await new Promise((resolve) => closed.close(resolve));

const write = (value) => process.stdout.write(`${JSON.stringify(value)}\n`);
write({ port: feed.port, proxyPort: feed.proxyPort, closedPort, caFile: ca.caFile, publicKey: feed.publicKey });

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

const input = createInterface({ input: process.stdin });
input.on('line', (line) => {
  let command;
  try {
    command = JSON.parse(line);
  } catch {
    write({ error: 'not JSON' });
    return;
  }
  const run = commands[command?.op];
  write(run ? run(command) : { error: `unknown op ${command?.op}` });
});
input.on('close', async () => {
  await feed.close();
  process.exit(0);
});
