// A small HTTP proxy on 127.0.0.1 for the tests: it answers CONNECT only,
// and tunnels every one to the one server it was made for, whatever host
// and port the request names (so a test can point a client at a closed
// port and still be served through the proxy). It notes each request's
// method and target.
//   const proxy = await startConnectProxy(serverPort);
//   proxy.port, proxy.tunnels ([{ method, target }]), proxy.close()
import { connect, createServer } from 'node:net';

export async function startConnectProxy(serverPort) {
  const tunnels = [];
  const proxy = createServer((client) => {
    client.on('error', () => {});
    let head = Buffer.alloc(0);
    const onData = (chunk) => {
      head = Buffer.concat([head, chunk]);
      const end = head.indexOf('\r\n\r\n');
      if (end < 0) {
        if (head.length > 16384) client.destroy();
        return;
      }
      client.off('data', onData);
      client.pause();
      const [method, target] = head.subarray(0, end).toString('latin1').split('\r\n')[0].split(' ');
      tunnels.push({ method, target });
      if (method !== 'CONNECT') {
        client.end('HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\n\r\n');
        return;
      }
      const upstream = connect(serverPort, '127.0.0.1', () => {
        client.write('HTTP/1.1 200 Connection Established\r\n\r\n');
        const rest = head.subarray(end + 4);
        if (rest.length) upstream.write(rest);
        client.pipe(upstream);
        upstream.pipe(client);
      });
      upstream.on('error', () => client.destroy());
      client.on('close', () => upstream.destroy());
    };
    client.on('data', onData);
  });
  await new Promise((resolve) => proxy.listen(0, '127.0.0.1', resolve));
  return {
    port: proxy.address().port,
    tunnels,
    close: () => proxy.close(),
  };
}
