// The pages that talk to the maker's raid and pool service, all against one
// fake of the service and one program pointed at it: the world pool from
// the studio page, the raid on the tank window and the studio's raid tab.
// Each part keeps to its own pages and to the requests of its own users.
import { after, before } from 'node:test';
import { startServiceHost } from '../support/service-host.mjs';
import { raidPanelTests } from './service-pages/raid-panel.mjs';
import { raidTankTests } from './service-pages/raid-tank.mjs';
import { worldPoolTests } from './service-pages/world-pool.mjs';

// Filled once the service, the program and the browser have started.
const shared = {};

before(async () => {
  Object.assign(shared, await startServiceHost());
});

after(() => shared.stop?.());

worldPoolTests(shared);
raidTankTests(shared);
raidPanelTests(shared);
