// A certificate authority of the test's own, made fresh with the openssl
// command in a folder of the caller's, and a server certificate it signed
// for 127.0.0.1 (subjectAltName IP:127.0.0.1; with { altNames: false }, no
// subjectAltName at all: the address in the subject's CN only). Nothing is
// kept between runs.
//   const { caFile, certFile, keyFile } = makeTestCa(folder, 'cloud');
import { execFileSync } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';

const openssl = (args) => execFileSync('openssl', args, { stdio: ['ignore', 'ignore', 'pipe'] });
const ecKey = ['-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes'];

export function makeTestCa(folder, name, { altNames = true } = {}) {
  const file = (suffix) => join(folder, `${name}-${suffix}`);
  const caFile = file('ca.pem');
  const caKey = file('ca.key');
  openssl([
    'req',
    '-x509',
    ...ecKey,
    '-keyout',
    caKey,
    '-out',
    caFile,
    '-days',
    '2',
    '-subj',
    `/CN=Marevo test CA ${name}`,
    '-addext',
    'basicConstraints=critical,CA:TRUE',
    '-addext',
    'keyUsage=critical,keyCertSign,cRLSign',
  ]);
  const keyFile = file('leaf.key');
  const request = file('leaf.csr');
  openssl(['req', ...ecKey, '-keyout', keyFile, '-out', request, '-subj', '/CN=127.0.0.1']);
  const extensions = file('leaf.ext');
  writeFileSync(
    extensions,
    [
      ...(altNames ? ['subjectAltName=IP:127.0.0.1'] : []),
      'basicConstraints=critical,CA:FALSE',
      'keyUsage=critical,digitalSignature',
      'extendedKeyUsage=serverAuth',
      '',
    ].join('\n'),
  );
  const certFile = file('leaf.pem');
  openssl([
    'x509',
    '-req',
    '-in',
    request,
    '-CA',
    caFile,
    '-CAkey',
    caKey,
    '-set_serial',
    `0x${randomBytes(8).toString('hex')}`,
    '-days',
    '2',
    '-extfile',
    extensions,
    '-out',
    certFile,
  ]);
  return { caFile, certFile, keyFile };
}
