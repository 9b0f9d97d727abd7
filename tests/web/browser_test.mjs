// The browser build played in headless chromium (Debian's), driven over the DevTools protocol:
// the page is served from loopback with gm-server beside it on another origin. Checks, in order:
// an error panel where WebGL 2 is missing; the first playable frame; a finger held on the field
// makes a blast (the pixels around the aim point change well beyond the idle crowd's sway) and
// lets the sound start; the canvas follows a turn to landscape and back; the bot plays a level; a reload keeps the coins and the level (the bot's
// next level starts at the next level, on the balance the last one left); gm-server holds each
// play once and refuses a page of another origin; a damaged store is moved aside. Writes
// screenshots at 390x844 and 1280x720, and the page's figures as JSON.
//   node tests/web/browser_test.mjs PAGE_FOLDER GM_SERVER [SCREENSHOT_FOLDER] [FIGURES_FILE]
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';

import { startGmServer, startPageServer } from '../../app/web/serve.mjs';

const [pageFolder, gmProgram, shotFolder, figuresFile] = process.argv.slice(2);
if (!pageFolder || !gmProgram) {
  console.error('usage: browser_test.mjs PAGE_FOLDER GM_SERVER [SCREENSHOT_FOLDER] [FIGURES_FILE]');
  process.exit(2);
}
// Bounds for events, never expected durations: software GL on a loaded machine is slow.
const kStartBound = 180_000;
const kLevelBound = 600_000;
const kFigureFrames = 600;

let failures = 0;
let passes = 0;
const started = Date.now();
// Each line says when it was decided, so a slow run shows where its time went.
function check(ok, what, detail = '') {
  if (ok) passes++;
  else failures++;
  const at = ((Date.now() - started) / 1000).toFixed(1).padStart(5);
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${at} s ${what}${detail ? ` (${detail})` : ''}`);
}

function chromiumPath() {
  try {
    return execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
  } catch {
    throw new Error('no chromium on PATH (scripts/web installs Debian\'s)');
  }
}

// Chromium's sandbox cannot start as root; users are not root and keep it.
function launch(extra = []) {
  const args = ['--headless=new', '--enable-unsafe-swiftshader', '--use-angle=swiftshader',
    '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
    ...extra];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return chromium.launch({ executablePath: chromiumPath(), chromiumSandbox: true, args });
}

function pageUrl(origin, gmUrl, extra = '') {
  return `${origin}/?gm-url=${encodeURIComponent(gmUrl)}${extra}`;
}

async function waitForLine(page, pattern, timeout, after = 0) {
  const handle = await page.waitForFunction(
    ([source, from]) => window.gamePage.failed || window.gamePage.lines.slice(from).find((l) => new RegExp(source).test(l)),
    [pattern.source, after], { timeout, polling: 250 });
  const found = await handle.jsonValue();
  const failed = await page.evaluate(() => window.gamePage.failed);
  if (failed) throw new Error(`the page failed: ${failed}`);
  return found;
}

async function playable(page) {
  await page.waitForFunction(() => window.gamePage.playableAt !== null || window.gamePage.failed, null,
    { timeout: kStartBound, polling: 100 });
  const state = await page.evaluate(() => window.gamePage);
  if (state.failed) throw new Error(`the page failed: ${state.failed}`);
  return state.playableAt;
}

// The share of pixels in a square around (x, y) that differ by more than 48 in some channel
// between two screenshots; the page decodes them.
async function changedShare(page, before, after, x, y, half) {
  return page.evaluate(async ([a, b, cx, cy, r]) => {
    const read = async (png) => {
      const image = new Image();
      image.src = `data:image/png;base64,${png}`;
      await image.decode();
      const canvas = new OffscreenCanvas(image.width, image.height);
      const context = canvas.getContext('2d');
      context.drawImage(image, 0, 0);
      return context.getImageData(cx - r, cy - r, 2 * r, 2 * r).data;
    };
    const [p, q] = [await read(a), await read(b)];
    let changed = 0;
    for (let i = 0; i < p.length; i += 4)
      if (Math.abs(p[i] - q[i]) > 48 || Math.abs(p[i + 1] - q[i + 1]) > 48 || Math.abs(p[i + 2] - q[i + 2]) > 48) changed++;
    return changed / (p.length / 4);
  }, [before.toString('base64'), after.toString('base64'), x, y, half]);
}

// Waits until the square around (x, y) holds still: two pictures a second apart differ in under
// 5 % of its pixels (the cover over the first frames fades on game time, slow on a loaded
// machine). Gives the later picture and that change, or the last ones when the bound passes.
async function settled(page, x, y, half, bound) {
  const ends = Date.now() + bound;
  let before = await page.screenshot();
  for (;;) {
    await page.waitForTimeout(1000);  // the span the change is measured over
    const after = await page.screenshot();
    const change = await changedShare(page, before, after, x, y, half);
    if (change < 0.05 || Date.now() > ends) return { picture: after, change };
    before = after;
  }
}

function compressedBytes(folder, name) {
  const size = (file) => statSync(join(folder, file)).size;
  return { raw: size(name), gzip: size(`${name}.gz`), brotli: size(`${name}.br`) };
}

async function main() {
  const figures = {
    download: Object.fromEntries(['game.wasm', 'game.data', 'game.js', 'game.html'].map((f) => [f, compressedBytes(pageFolder, f)])),
  };
  const { server, origin } = await startPageServer({ root: pageFolder });
  const gmFolder = mkdtempSync(join(tmpdir(), 'gm-web-test-'));
  const gm = await startGmServer({ program: gmProgram, origin, debugApi: true, folder: gmFolder });
  const browsers = [];
  try {
    // Without WebGL 2 the page says so instead of starting.
    const plain = await launch(['--disable-webgl2']);
    browsers.push(plain);
    {
      const page = await plain.newPage({ viewport: { width: 390, height: 844 } });
      await page.goto(pageUrl(origin, gm.url));
      const shown = await page.locator('#error').isVisible();
      check(shown && (await page.evaluate(() => window.gamePage.failed)) === 'no WebGL 2',
        'without WebGL 2 the page shows its error panel');
      await plain.close();
      browsers.pop();
    }

    const browser = await launch();
    browsers.push(browser);
    const context = await browser.newContext({ viewport: { width: 390, height: 844 }, hasTouch: true });
    const page = await context.newPage();
    page.on('pageerror', (e) => console.log(`page error: ${e.message}`));
    page.on('console', (m) => {
      if (m.type() === 'error') console.log(`page console: ${m.text()}`);
    });

    // First start: the time from the page's navigation to the first playable frame.
    await page.goto(pageUrl(origin, gm.url));
    const firstPlayable = await playable(page);
    check(firstPlayable > 0, 'the first playable frame comes', `${Math.round(firstPlayable)} ms after navigation`);
    figures.firstPlayableMs = Math.round(firstPlayable);
    const encoding = await page.evaluate(async () => {
      const entry = performance.getEntriesByType('resource').find((e) => e.name.endsWith('game.wasm'));
      return entry ? { transfer: entry.transferSize, decoded: entry.decodedBodySize } : null;
    });
    check(encoding && encoding.transfer < encoding.decoded * 0.6, 'the program comes compressed on the wire',
      encoding ? `${encoding.transfer} of ${encoding.decoded} bytes` : 'no timing entry');

    // A press held on the field, at the crowd in the middle of the disc, above the tutorial's
    // hand, whose own movement made the idle change 6-25 % (now about 0.2 %).
    const aim = { x: 195, y: 350 };
    const half = 50;
    const isBlast = (share, idleShare) => share - idleShare > 0.08;
    // The crowd's own sway over a second, once the square holds still (a picture taken while the
    // cover still faded made it 99 %), is the bar a blast must clear; that picture is also the
    // phone's screenshot.
    const { picture: calm1, change: idle } = await settled(page, aim.x, aim.y, half, kStartBound);
    if (shotFolder) writeFileSync(join(shotFolder, 'web_phone.png'), calm1);
    // Headless chromium lets any page play sound; the audio context is put back in the state a
    // phone's browser keeps it in until a gesture.
    const audioBefore = await page.evaluate(async () => {
      const context = Module.SDL2?.audioContext;
      if (context) await context.suspend();
      return context ? context.state : 'none';
    });
    // A finger, as on a phone: the touch stays down until it is lifted.
    const touch = await context.newCDPSession(page);
    await touch.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [aim] });
    let blast = 0;
    const pressEnds = Date.now() + 60_000;
    while (Date.now() < pressEnds) {
      blast = await changedShare(page, calm1, await page.screenshot(), aim.x, aim.y, half);
      if (isBlast(blast, idle)) break;
    }
    await touch.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    check(isBlast(blast, idle), 'a finger held on the field makes a blast',
      `${(100 * blast).toFixed(1)}% of the pixels around the aim point changed, ${(100 * idle).toFixed(1)}% while idle`);
    const audioAfter = await page.waitForFunction(() => Module.SDL2?.audioContext?.state === 'running', null,
      { timeout: 10_000, polling: 100 }).then(() => 'running', () => page.evaluate(() => Module.SDL2?.audioContext?.state ?? 'none'));
    check(audioBefore === 'suspended' && audioAfter === 'running', 'the sound starts with the first touch',
      `audio ${audioBefore} before, ${audioAfter} after`);

    // Turned to landscape and back: the canvas's drawing buffer follows the page (pixel ratio 1).
    for (const [width, height] of [[844, 390], [390, 844]]) {
      await page.setViewportSize({ width, height });
      const followed = await page.waitForFunction(([w, h]) => {
        const canvas = document.getElementById('canvas');
        return canvas.width === w && canvas.height === h;
      }, [width, height], { timeout: 30_000, polling: 100 }).then(() => true, () => false);
      check(followed, `the canvas follows the page to ${width}x${height}`,
        await page.evaluate(() => `${canvas.width}x${canvas.height}`));
    }

    // The bot plays one level; its line names the level and the balance it left.
    await page.goto(pageUrl(origin, gm.url, '&autoplay=1'));
    await playable(page);
    const first = await waitForLine(page, /^level \d+ \(/, kLevelBound);
    const m1 = /^level (\d+) \((\w+)\).*\(balance (\d+)\)/.exec(first);
    check(!!m1, 'the bot plays a level', first);
    await waitForLine(page, /^frame times:/, kLevelBound);
    // The quit's final save pass, made in the frame that printed the frame times, has reached
    // IndexedDB once no copy runs or waits.
    await page.waitForFunction(() => Module.dataFolderCopies > 0 && !Module.dataFolderCopying, null,
      { timeout: 30_000, polling: 100 });

    // A reload: the bot's next level is the one after, and starts from the balance left.
    await page.reload();
    await playable(page);
    const second = await waitForLine(page, /^level \d+ \(/, kLevelBound);
    const m2 = /^level (\d+) \((\w+)\): .*?\+(\d+) coins(?:, (\d+) spent)? \(balance (\d+)\)/.exec(second);
    const kept = m1 && m2 && Number(m2[1]) === Number(m1[1]) + 1 &&
      Number(m1[3]) + Number(m2[3]) - Number(m2[4] || 0) === Number(m2[5]);
    check(kept, 'a reload keeps the level and the coins', `${first} / then: ${second}`);
    await waitForLine(page, /^frame times:/, kLevelBound);

    // gm-server: each level's play arrived once.
    const rows = (await (await fetch(`${gm.url}/debug/reports?table=progress`)).json()).rows;
    const levelSteps = rows.filter((r) => /^L\d+$/.test(r.step_name));
    const steps = levelSteps.map((r) => r.step_name);
    const expected = m1 && m2 ? [Number(m1[1]), Number(m2[1])].map((n) => `L${String(n).padStart(3, '0')}`) : [];
    check(expected.length === 2 && expected.every((s) => steps.filter((t) => t === s).length === 1) &&
      steps.length === 2, 'gm-server received each play once', `level steps: ${steps.join(', ') || 'none'}`);

    // A page of another origin is refused by gm-server, before anything is stored.
    const stranger = await startPageServer({ root: pageFolder });
    const strangerPage = await context.newPage();
    await strangerPage.goto(`${stranger.origin}/elsewhere`);
    const strangerAnswer = await strangerPage.evaluate(async (url) => {
      try {
        const r = await fetch(`${url}/tracker/initialize`, { method: 'POST', body: 'a=1',
          headers: { 'Content-Type': 'application/x-www-form-urlencoded' } });
        return `status ${r.status}`;
      } catch {
        return 'blocked';
      }
    }, gm.url);
    const players = (await (await fetch(`${gm.url}/debug/reports?table=players`)).json()).rows;
    check(strangerAnswer === 'blocked' && players.length === 1, 'a page of another origin gets no answer from gm-server',
      `${strangerAnswer}, ${players.length} player(s) stored`);
    await strangerPage.close();
    stranger.server.close();

    // The desktop-sized page.
    if (shotFolder) {
      await page.setViewportSize({ width: 1280, height: 720 });
      await page.goto(pageUrl(origin, gm.url));
      await playable(page);
      // Held still where only ground is drawn, left of the field and the tutorial's hand.
      writeFileSync(join(shotFolder, 'web_desktop.png'), (await settled(page, 250, 520, 60, 60_000)).picture);
    }

    // A damaged store in IndexedDB is moved aside and the game starts afresh, as on the desktop.
    await page.evaluate(async () => {
      const folder = '/persist/ragdoll-blast';
      for (const name of FS.readdir(folder))
        if (name.startsWith('prefs.sqlite')) FS.unlink(`${folder}/${name}`);
      FS.writeFile(`${folder}/prefs.sqlite`, 'not a database '.repeat(512));
      await new Promise((done) => FS.syncfs(false, done));
    });
    await page.reload();
    await playable(page);
    const aside = await page.evaluate(() => window.gamePage.lines.find((l) => /is damaged .*moved to/.test(l)) || '');
    check(aside !== '', 'a damaged store is moved aside and the game plays on', aside.trim());

    await context.close();  // one game at a time: software GL shares the machine
    if (figuresFile) {
      // The 40-character level under the bot, its first 600 frames, on a fresh context.
      const arena = await browser.newContext({ viewport: { width: 390, height: 844 } });
      const arenaPage = await arena.newPage();
      await arenaPage.goto(pageUrl(origin, gm.url, `&autoplay=1&game.startLevel=12&seed=1&frames=${kFigureFrames}`));
      figures.arenaPlayableMs = Math.round(await playable(arenaPage));
      figures.arenaFrameTimes = await waitForLine(arenaPage, /^frame times:/, kLevelBound);
      await arena.close();
      writeFileSync(figuresFile, `${JSON.stringify(figures, null, 2)}\n`);
    }
  } catch (e) {
    check(false, 'the browser test ran to its end', e.message);
  } finally {
    for (const b of browsers) await b.close().catch(() => {});
    gm.process.kill('SIGTERM');
    server.close();
    rmSync(gmFolder, { recursive: true, force: true });
  }
  console.log(`${passes} passed, ${failures} failed`);
  process.exit(failures ? 1 : 0);
}

main();
