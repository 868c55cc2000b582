// The Parse Server the cloud tests talk to: mounted at "/", application id
// "10001", files on local disk, reachable only on 127.0.0.1.
//
// It also keeps what it received, so that a test can check what a program
// really sent: GET /__requests answers [{method, target, headers}] with the
// header names and values in arrival order as they came; DELETE /__requests
// forgets them. The fixture's own health checks are left out.
//
// Environment: QXTXT_PARSE_PORT (1337), QXTXT_PARSE_DATABASE (a PostgreSQL
// URI), QXTXT_PARSE_FILES (the files folder), QXTXT_PARSE_LOGS (its log
// folder), QXTXT_PARSE_MASTER_KEY, and
// QXTXT_PARSE_DEFAULTS=1 for the server's own defaults (no class creation by
// clients, no public uploads) instead of the lenient test settings.
'use strict';

const express = require('express');
const { ParseServer } = require('parse-server');
const FSFilesAdapter = require('@parse/fs-files-adapter');

const port = Number(process.env.QXTXT_PARSE_PORT || 1337);
const lenient = process.env.QXTXT_PARSE_DEFAULTS !== '1';
process.chdir(process.env.QXTXT_PARSE_FILES || '.');

const received = [];

function recordRequests(req, res, next) {
  if (req.path !== '/__requests' && req.path !== '/health') {
    const headers = [];
    for (let i = 0; i + 1 < req.rawHeaders.length; i += 2) headers.push([req.rawHeaders[i], req.rawHeaders[i + 1]]);
    received.push({ method: req.method, target: req.originalUrl, headers });
  }
  next();
}

async function main() {
  const server = new ParseServer({
    appId: '10001',
    masterKey: process.env.QXTXT_PARSE_MASTER_KEY,
    masterKeyIps: ['127.0.0.1', '::1'],
    databaseURI: process.env.QXTXT_PARSE_DATABASE,
    serverURL: `http://127.0.0.1:${port}`,
    mountPath: '/',
    filesAdapter: new FSFilesAdapter(),
    allowClientClassCreation: lenient,
    // Left out for the defaults: the server refuses an option given as undefined.
    ...(lenient ? { fileUpload: { enableForPublic: true, enableForAnonymousUser: true } } : {}),
    logsFolder: process.env.QXTXT_PARSE_LOGS || 'logs',
    logLevel: 'error',
  });
  await server.start();

  const app = express();
  app.use(recordRequests);
  app.get('/__requests', (req, res) => res.json(received));
  app.delete('/__requests', (req, res) => {
    received.length = 0;
    res.json({});
  });
  app.use('/', server.app);
  app.listen(port, '127.0.0.1', () => console.log(`parse-server ready on 127.0.0.1:${port}`));
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
