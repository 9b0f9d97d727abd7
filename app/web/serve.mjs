// Serves the built page on loopback, each file compressed as the browser accepts it (the build
// leaves a brotli and a gzip copy beside each), and starts gm-server beside it on a port of its
// own, admitting the page's origin. Run by `scripts/web --serve`; the browser test imports
// startPageServer and startGmServer.
//   node app/web/serve.mjs --root build/web/bin --gm-server build/release/bin/gm-server [--port N]
import { spawn } from 'node:child_process';
import { createReadStream, mkdtempSync, rmSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.png': 'image/png',
};

function isFile(path) {
  try {
    return statSync(path).isFile();
  } catch {
    return false;
  }
}

// Resolves with { server, origin } once it listens on 127.0.0.1.
export function startPageServer({ root, port = 0 }) {
  const base = resolve(root);
  const server = createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url, 'http://page').pathname);
    const file = resolve(base, '.' + (path === '/' ? '/game.html' : path));
    if ((file !== base && !file.startsWith(base + sep)) || !isFile(file) || req.method !== 'GET') {
      res.writeHead(req.method === 'GET' ? 404 : 405, { 'Content-Type': 'text/plain' });
      res.end('not found\n');
      return;
    }
    const accepts = String(req.headers['accept-encoding'] || '');
    let body = file;
    const headers = {
      'Content-Type': kTypes[extname(file)] || 'application/octet-stream',
      'Cache-Control': 'no-cache',
      Vary: 'Accept-Encoding',
    };
    for (const [encoding, suffix] of [['br', '.br'], ['gzip', '.gz']]) {
      if (new RegExp(`\\b${encoding}\\b`).test(accepts) && isFile(file + suffix)) {
        body = file + suffix;
        headers['Content-Encoding'] = encoding;
        break;
      }
    }
    headers['Content-Length'] = statSync(body).size;
    res.writeHead(200, headers);
    createReadStream(body).pipe(res);
  });
  return new Promise((done, fail) => {
    server.once('error', fail);
    server.listen(port, '127.0.0.1', () => done({ server, origin: `http://127.0.0.1:${server.address().port}` }));
  });
}

// gm-server on a free loopback port with its database in `folder`, admitting `origin`. Resolves
// with { process, url, folder } once it listens.
export function startGmServer({ program, origin, debugApi = false, folder = mkdtempSync(join(tmpdir(), 'gm-web-')) }) {
  const args = ['--port', '0', '--db', join(folder, 'gm-server.db'), '--allow-origin', origin];
  if (debugApi) args.push('--debug-api');
  const child = spawn(program, args, { stdio: ['ignore', 'pipe', 'pipe'] });
  child.stderr.on('data', (chunk) => process.stderr.write(`gm-server: ${chunk}`));
  return new Promise((done, fail) => {
    let out = '';
    child.once('exit', (code) => fail(new Error(`gm-server ended (${code}) before it listened`)));
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const m = /listening on ([\d.]+):(\d+)/.exec(out);
      if (m) done({ process: child, url: `http://${m[1]}:${m[2]}`, folder });
    });
  });
}

async function main() {
  const args = process.argv.slice(2);
  const option = (name, fallback) => {
    const at = args.indexOf(name);
    return at >= 0 ? args[at + 1] : fallback;
  };
  const { origin } = await startPageServer({ root: option('--root', 'build/web/bin'), port: Number(option('--port', 0)) });
  const gm = await startGmServer({ program: option('--gm-server', 'build/release/bin/gm-server'), origin });
  const stop = () => {
    gm.process.once('exit', () => {
      rmSync(gm.folder, { recursive: true, force: true });
      process.exit(0);
    });
    gm.process.kill('SIGTERM');
  };
  process.on('SIGINT', stop);
  process.on('SIGTERM', stop);
  console.log(`The game: ${origin}/?gm-url=${encodeURIComponent(gm.url)}  (Ctrl+C stops)`);
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) main();
