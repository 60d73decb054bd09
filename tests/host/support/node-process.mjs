// The child's side of node_process.hpp: one JSON object a line over
// standard input and output, one answer a command, and the end with the
// input.
import { createServer } from 'node:net';
import { createInterface } from 'node:readline';

export const writeLine = (value) => process.stdout.write(`${JSON.stringify(value)}\n`);

// A port on 127.0.0.1 that nothing listens on (it did a moment ago).
export async function closedPort() {
  const closed = createServer();
  await new Promise((resolve) => closed.listen(0, '127.0.0.1', resolve));
  const { port } = closed.address();
  await new Promise((resolve) => closed.close(resolve));
  return port;
}

// Answers each line with `commands[op](command)`, or an error for a line
// that is not JSON or an op it does not know; when the input ends, awaits
// `close` and exits.
export function serveCommands(commands, close) {
  const input = createInterface({ input: process.stdin });
  input.on('line', (line) => {
    let command;
    try {
      command = JSON.parse(line);
    } catch {
      writeLine({ error: 'not JSON' });
      return;
    }
    const run = Object.hasOwn(commands, command?.op) ? commands[command.op] : undefined;
    writeLine(run ? run(command) : { error: `unknown op ${command?.op}` });
  });
  input.on('close', async () => {
    await close();
    process.exit(0);
  });
}
