// A fresh fake of the maker's service, the program pointed at it through
// the settings' loopback test origin, and the browser; stop() ends all
// three. `env` goes on top, so a suite can take the origin away again.
import { startFakeService } from './fake-service.mjs';
import { launchBrowser, startHost } from './harness.mjs';

export async function startServiceHost({ args = [], windows = ['main'], env = {} } = {}) {
  const service = await startFakeService();
  const host = await startHost({ args, windows, env: { MAREVO_TEST_SERVICE_ORIGIN: service.origin, ...env } });
  const browser = await launchBrowser();
  return {
    service,
    host,
    browser,
    async stop() {
      await browser.close();
      await host.stop();
      await service.close();
    },
  };
}
