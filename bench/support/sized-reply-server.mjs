// A trivial loopback server for the browser shell's load benchmark: it
// answers every call with the reply the real program gave to a call of the
// same command, read whole from standard input as { cmd: replyText }, and
// prints its port once it listens. Its own process, so the benchmark's
// clients do not share its thread.
import { createServer } from 'node:http';

let input = '';
for await (const chunk of process.stdin) input += chunk;
const replies = JSON.parse(input);

const server = createServer((request, response) => {
  let body = '';
  request.setEncoding('utf8');
  request.on('data', (chunk) => (body += chunk));
  request.on('end', () => {
    let reply = '{"ok":false,"error":"unknown command"}';
    try {
      reply = replies[JSON.parse(body).cmd] ?? reply;
    } catch {}
    response.writeHead(200, { 'Content-Type': 'application/json', 'Cache-Control': 'no-store', 'Content-Length': Buffer.byteLength(reply) });
    response.end(reply);
  });
});
server.listen(0, '127.0.0.1', () => console.log(server.address().port));
