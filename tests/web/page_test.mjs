// The web build in a real browser: Debian's Chromium, headless with software WebGL 2, driven by
// puppeteer-core against the page's own server (scripts/web-serve.py) on a free loopback port,
// and against a plain static server (serve.mjs) for the offline copy's update. Usage:
//   node tests/web/page_test.mjs build/web
// Prints one line per check and "N passed, N failed" last; exits 1 if any check failed.
import {spawn} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import puppeteer from 'puppeteer-core';

import {serve} from './serve.mjs';

const root = path.resolve(process.argv[2] || 'build/web');
const source = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

let passed = 0, failed = 0;
function check(ok, what, detail = '') {
  if (ok) passed++; else failed++;
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}${ok || !detail ? '' : ': ' + detail}`);
}

// The game's state, with the vibrations and storage requests asked of the browser so far.
async function state(page) {
  return page.evaluate(() => window.Module && Module._airport_state
    ? Object.assign(JSON.parse(Module.UTF8ToString(Module._airport_state())),
                    {vibrations: window.vibrations || [], persists: window.persists || 0})
    : {frames: -1});
}
// Software WebGL on a busy machine can be slow: the waits are for game frames, not for time.
async function running(page, timeout = 180000) {
  try {
    await page.waitForFunction(() => window.Module && Module.gameRunning &&
                                     JSON.parse(Module.UTF8ToString(Module._airport_state())).frames > 3,
                               {timeout, polling: 200});
  } catch (e) {
    const where = await page.evaluate(() => [document.getElementById('status').textContent,
                                            window.Module ? 'run ' + Module.calledRun : 'no Module']);
    throw new Error(`the game did not start (${where.join(', ')}): ${e.message}`);
  }
  return state(page);
}
async function until(page, test, timeout = 90000) {
  const end = Date.now() + timeout;
  for (;;) {
    const s = await state(page);
    if (test(s) || Date.now() > end) return s;
    await sleep(100);
  }
}
const later = (page, s, n = 5) => until(page, (t) => t.frames > s.frames + n);
const moved = (a, b) => Math.hypot(a.player[0] - b.player[0], a.player[2] - b.player[2]);
const shown = (page, id) => page.$eval(id, (e) => getComputedStyle(e).display !== 'none');

// Pixel statistics of a PNG screenshot, decoded by the browser itself on a blank page.
async function pixels(browser, png) {
  const blank = await browser.newPage();
  const stats = await blank.evaluate(async (b64) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + b64;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const d = g.getImageData(0, 0, c.width, c.height).data;
    const colours = new Set();
    let gold = 0, dark = 0, floor = 0, lower = 0;
    for (let y = 0; y < c.height; y++) {
      for (let x = 0; x < c.width; x++) {
        const i = 4 * (y * c.width + x), r = d[i], gr = d[i + 1], b = d[i + 2];
        colours.add((r >> 3) << 10 | (gr >> 3) << 5 | (b >> 3));
        if (y < c.height / 10 && x > c.width / 3 && x < 2 * c.width / 3) {
          if (r > 200 && gr > 140 && b < 120) gold++;
          if (r < 90 && gr < 90 && b < 100) dark++;
        }
        if (y > c.height / 2) {
          lower++;
          if (r > 160 && gr > 160 && b > 160 && Math.max(r, gr, b) - Math.min(r, gr, b) < 40) floor++;
        }
      }
    }
    return {width: c.width, height: c.height, colours: colours.size, gold, dark, floorShare: floor / lower};
  }, Buffer.from(png).toString('base64'));
  await blank.close();
  return stats;
}

// Touches through the DevTools protocol, several fingers at once ({x, y, id}): touchStart and
// touchMove name every finger down after the event, touchEnd and touchCancel the fingers that
// leave. One session per page keeps the fingers' sequence.
const sessions = new WeakMap();
async function touch(page, type, points) {
  if (!sessions.has(page)) sessions.set(page, await page.createCDPSession());
  await sessions.get(page).send('Input.dispatchTouchEvent', {type, touchPoints: points});
}

// The level's floor (min x, min z, max x, max z), read from the level file as the game reads it.
function levelFloor() {
  const level = JSON.parse(fs.readFileSync(path.join(source, 'resources/templates/Level1.json'), 'utf8'));
  const find = (o) => {
    if ((o.components || []).some((c) => c.type === 'FloorArea')) return o;
    for (const c of o.children || []) { const f = find(c); if (f) return f; }
    return null;
  };
  const floor = level.objects.map(find).find(Boolean);
  const [x, , z] = floor.position, [w, , d] = floor.scale;
  return [x - w / 2, z - d / 2, x + w / 2, z + d / 2];
}

// The page's own server, as scripts/web.sh --serve runs it.
// Its log of answers ({method, path, status, size, encoding}) grows as it serves.
async function pageServer(dir) {
  const child = spawn('python3', [path.join(source, 'scripts/web-serve.py'), dir, '--port', '0', '--log'],
                      {stdio: ['ignore', 'pipe', 'inherit']});
  const log = [];
  const port = await new Promise((resolve, reject) => {
    let out = '', served = false;
    child.stdout.on('data', (b) => {
      out += b;
      let end;
      while ((end = out.indexOf('\n')) >= 0) {
        const line = out.slice(0, end);
        out = out.slice(end + 1);
        const m = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(line);
        if (!served && m) {
          served = true;
          resolve(Number(m[1]));
          continue;
        }
        const [method, where, status, size, encoding] = line.split(' ');
        log.push({method, path: where, status: Number(status), size: Number(size), encoding});
      }
    });
    child.on('exit', (code) => { if (!served) reject(new Error(`web-serve.py ended (${code}) before serving: ${out}`)); });
  });
  return {port, log, close: () => child.kill()};
}
function get(port, name, headers = {}) {
  return new Promise((resolve, reject) => {
    http.get({host: '127.0.0.1', port, path: '/' + name, headers}, (res) => {
      let size = 0;
      res.on('data', (b) => { size += b.length; });
      res.on('end', () => resolve({status: res.statusCode, headers: res.headers, size}));
    }).on('error', reject);
  });
}

// What a phone downloads: each file as its brotli copy, when web.sh made one.
const files = (dir) => fs.readdirSync(dir, {withFileTypes: true}).flatMap((e) =>
  e.isDirectory() ? files(path.join(dir, e.name)) : [path.join(dir, e.name)]);
const sent = files(root).filter((f) => !/\.(br|gz)$/.test(f))
  .reduce((sum, f) => sum + fs.statSync(fs.existsSync(f + '.br') ? f + '.br' : f).size, 0);
// The budget of a phone's first visit on a slow line (scripts/web-bench.sh measures its time).
check(sent <= 600000, 'the download is at most 0.6 MB with brotli', `${sent} bytes`);
const unreadable = files(root).filter((f) => (fs.statSync(f).mode & 0o444) !== 0o444).map((f) => path.relative(root, f));
check(unreadable.length === 0, 'every file of the page, compressed copies too, is readable by any server',
      unreadable.join(', '));

const server = await pageServer(root);
const url = `http://127.0.0.1:${server.port}/`;
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'airport-chromium-'));
const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');  // Chromium refuses root otherwise
const browser = await puppeteer.launch({executablePath: chromium, headless: true, args, userDataDir: profile});
const errors = [], warnings = [], infos = [];

// A tab of the game: vibrations and storage requests recorded in place of a phone's, every
// console line kept. A small phone held upright at twice the pixel density by default. Each
// new tab is the one shown in its window (the others are hidden, as in a browser);
// `open` {type: 'window'} makes a window of its own, where it is shown beside the others.
const phone = {width: 180, height: 320, deviceScaleFactor: 2, isMobile: true, hasTouch: true};
async function tab(where = url, viewport = phone, before = null, context = browser, open = undefined) {
  const page = await context.newPage(open);
  await page.evaluateOnNewDocument(() => {
    window.vibrations = [];
    window.persists = 0;
    Object.defineProperty(Navigator.prototype, 'vibrate', {
      configurable: true, value(pattern) { window.vibrations.push(pattern); return true; }});
    if (navigator.storage) {
      navigator.storage.persist = () => { window.persists++; return Promise.resolve(true); };
    }
    window.wasmCompiles = [];
    for (const name of ['compileStreaming', 'instantiateStreaming', 'compile', 'instantiate']) {
      const real = WebAssembly[name];
      if (real) {
        WebAssembly[name] = function (what, ...rest) {
          if (!(what instanceof WebAssembly.Module)) window.wasmCompiles.push(name);
          return real.call(this, what, ...rest);
        };
      }
    }
  });
  if (before) await page.evaluateOnNewDocument(before);
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('console', (m) => {
    (m.type() === 'warn' || m.type() === 'warning' || m.type() === 'error' ? warnings : infos).push(m.text());
    console.log(`  page ${m.type()}: ${m.text()}`);
  });
  await page.setViewport(viewport);
  if (where) await page.goto(where);
  return page;
}

try {
  // --- The server: precompressed files, cache headers, revalidation. --------------------------
  const br = await get(server.port, 'game.wasm', {'Accept-Encoding': 'gzip, deflate, br'});
  const gz = await get(server.port, 'game.wasm', {'Accept-Encoding': 'gzip'});
  const plain = await get(server.port, 'game.wasm');
  const again = await get(server.port, 'game.wasm', {'Accept-Encoding': 'br', 'If-None-Match': br.headers.etag});
  const icon = await get(server.port, 'icons/icon-192.png', {'Accept-Encoding': 'br'});
  const raw = fs.statSync(path.join(root, 'game.wasm')).size;
  check(br.headers['content-encoding'] === 'br' && br.size === fs.statSync(path.join(root, 'game.wasm.br')).size &&
        gz.headers['content-encoding'] === 'gzip' && !plain.headers['content-encoding'] && plain.size === raw &&
        br.headers['content-type'] === 'application/wasm' && br.headers.vary === 'Accept-Encoding',
        'the server sends the brotli or gzip copy the browser takes, as the file\'s own type',
        `br ${br.headers['content-encoding']} ${br.size}, gzip ${gz.headers['content-encoding']}, plain ${plain.size} of ${raw}`);
  check(br.headers['cache-control'] === 'no-cache' && again.status === 304 && icon.headers['cache-control'].includes('max-age'),
        'the game\'s files are revalidated on each use (304 when unchanged); icons are kept',
        `${br.headers['cache-control']}, again ${again.status}, icon ${icon.headers['cache-control']}`);
  check((await get(server.port, '../CMakeLists.txt')).status === 404 && (await get(server.port, 'game.wasm.br')).status === 404,
        'the server gives nothing outside the page, nor a compressed copy by its own name');

  // --- A first visit. -----------------------------------------------------------------------
  const firstVisit = server.log.length;
  let page = await tab(url + '?dev');
  let s = await running(page);
  const compiles = await page.evaluate(() => window.wasmCompiles);
  check(compiles.join() === 'compileStreaming', 'the wasm is compiled as it downloads (streaming)', compiles.join());
  check(s.screen[0] === 360 && s.screen[1] === 640, 'the canvas fills the page at the device pixel ratio',
        JSON.stringify(s.screen));
  check(s.coins === 1000, 'a first visit starts with the starting coins', String(s.coins));
  check(await page.$eval('#cover', (e) => e.classList.contains('gone')), 'the loading cover is gone once the game runs');
  const scroll = await page.evaluate(() => [getComputedStyle(document.body).overflow,
                                           getComputedStyle(document.body).touchAction,
                                           getComputedStyle(document.body).userSelect]);
  check(scroll.join() === 'hidden,none,none', 'the page neither scrolls, zooms nor selects text', scroll.join());
  const timing = await page.evaluate(() => {
    const all = performance.getEntriesByType('resource');
    const of = (name) => all.filter((e) => new URL(e.name).pathname.endsWith('/' + name)).map((e) => e.toJSON());
    return {js: of('game.js'), wasm: of('game.wasm'), data: of('game.data')};
  });
  check(timing.js.length === 1 && timing.wasm.length === 1 && timing.data.length === 1 &&
        timing.js[0].startTime < Math.min(timing.wasm[0].responseEnd, timing.data[0].responseEnd),
        'game.js, game.wasm and game.data download side by side, each once',
        JSON.stringify(timing, (k, v) => (typeof v === 'number' ? Math.round(v) : v)).slice(0, 400));

  const shot = await pixels(browser, await page.screenshot({type: 'png'}));
  check(shot.colours > 50, 'the first frames show a lit scene', `${shot.colours} colours`);
  check(shot.floorShare > 0.5, 'the floor fills the lower half', shot.floorShare.toFixed(2));
  check(shot.gold > 30 && shot.dark > 30, 'the coin pill is at the top centre', `gold ${shot.gold}, dark ${shot.dark}`);
  check(infos.some((t) => t.startsWith('analytics: initialize')) && warnings.length === 0,
        'the game\'s log goes to the console as information, with no warnings', warnings.join('; '));

  // A finger drags from the lower middle to the right and holds: the player walks.
  const before = await state(page);
  await page.touchscreen.touchStart(90, 240);
  for (let i = 1; i <= 10; i++) {
    await page.touchscreen.touchMove(90 + 4 * i, 240);
    await sleep(30);
  }
  const walking = await until(page, (t) => moved(t, before) > 1.5);
  await page.touchscreen.touchEnd();
  check(moved(walking, before) > 1.5, 'a touch drag walks the player', `moved ${moved(walking, before).toFixed(2)}`);

  // The mouse drags the same stick (back to the left); the arrow keys walk too (to the right).
  const rested = await later(page, walking, 10);
  await page.mouse.move(90, 240);
  await page.mouse.down();
  for (let i = 1; i <= 10; i++) {
    await page.mouse.move(90 - 4 * i, 240);
    await sleep(30);
  }
  const dragged = await until(page, (t) => rested.player[0] - t.player[0] > 1.5);
  await page.mouse.up();
  check(rested.player[0] - dragged.player[0] > 1.5, 'a mouse drag walks the player',
        `x ${rested.player[0].toFixed(2)} to ${dragged.player[0].toFixed(2)}`);
  const stopped = await later(page, dragged, 10);
  await page.keyboard.down('ArrowRight');
  const keyed = await until(page, (t) => t.player[0] - stopped.player[0] > 1.0);
  await page.keyboard.up('ArrowRight');
  check(keyed.player[0] - stopped.player[0] > 1.0, 'the arrow keys walk the player',
        `x ${stopped.player[0].toFixed(2)} to ${keyed.player[0].toFixed(2)}`);
  await later(page, keyed, 10);

  // With ?dev the developer key adds 1000 coins. (A pulse while the game starts comes before
  // the page can vibrate: count from here.)
  const before1 = await state(page);
  await page.keyboard.press('KeyC');
  s = await until(page, (t) => t.coins === 2000);
  check(s.coins === 2000, 'with ?dev the C key adds coins', String(s.coins));
  const buzzed = s.vibrations.slice(before1.vibrations.length);
  check(s.haptic_pulses > before1.haptic_pulses && buzzed.length === s.haptic_pulses - before1.haptic_pulses &&
        buzzed.every((ms) => ms > 0 && ms <= 50),
        'each selection pulse is one short vibration',
        `${s.haptic_pulses - before1.haptic_pulses} pulses, vibrations ${JSON.stringify(buzzed)}`);

  // A finger on the settings button (top right) is over the UI: no joystick, the player stays;
  // lifting it opens the settings, whose switch turns vibration off.
  const gear = [166, 15], toggle = [125, 75], soundSwitch = [125, 97], musicSwitch = [125, 118];
  await page.touchscreen.touchStart(...gear);
  const pressed = await later(page, s, 3);
  for (let i = 1; i <= 4; i++) {
    await page.touchscreen.touchMove(gear[0] - 1.5 * i, gear[1]);  // far enough to walk, still on it
    await sleep(30);
  }
  const held = await later(page, pressed, 20);
  await page.touchscreen.touchEnd();
  check(moved(held, pressed) < 0.05, 'a finger on a button is over the UI and does not walk',
        `moved ${moved(held, pressed).toFixed(3)}`);
  await later(page, held);
  await page.touchscreen.tap(...toggle);
  s = await until(page, (t) => !t.haptics_on, 20000);
  check(!s.haptics_on, 'the settings button opens the settings and their switch turns vibration off');
  // The first press on the page started the browser's audio; the music plays.
  check(s.audio.context === 'running' && s.audio.sound_on && s.audio.music_on && s.audio.voices > 0,
        'the first touch starts the sound', JSON.stringify(s.audio));
  await page.touchscreen.tap(...soundSwitch);
  await until(page, (t) => !t.audio.sound_on, 20000);
  await page.touchscreen.tap(...musicSwitch);
  s = await until(page, (t) => !t.audio.music_on && t.audio.voices === 0, 20000);
  check(!s.audio.sound_on && !s.audio.music_on && s.audio.voices === 0, 'the Sound and Music switches silence it',
        JSON.stringify(s.audio));
  const off = s;
  await page.keyboard.press('KeyC');
  s = await until(page, (t) => t.coins === 3000);
  check(s.coins === 3000 && s.haptic_pulses === off.haptic_pulses && s.vibrations.length === off.vibrations.length,
        'with vibration off a pulse does not vibrate', JSON.stringify(s));

  // Two fingers: the first walks (to the right) and holds still; a second taps the gear and
  // then the switch (vibration back on), and the walk goes on; a second finger dragged on the
  // floor is ignored; lifting the walking finger ends the walk while the other stays down.
  const start2 = await later(page, s);
  await touch(page, 'touchStart', [{x: 60, y: 230, id: 1}]);
  for (let i = 1; i <= 6; i++) {
    await touch(page, 'touchMove', [{x: 60 + 6 * i, y: 230, id: 1}]);
    await sleep(30);
  }
  const walk = {x: 96, y: 230, id: 1};
  const going = await until(page, (t) => t.player[0] - start2.player[0] > 0.5);
  for (const [x, y] of [gear, toggle]) {
    await touch(page, 'touchStart', [walk, {x, y, id: 2}]);
    await later(page, going, 2);
    await touch(page, 'touchEnd', [{x, y, id: 2}]);
    await later(page, going, 10);
  }
  const tapped = await until(page, (t) => t.haptics_on, 20000);
  await touch(page, 'touchStart', [walk, {x: 40, y: 200, id: 3}]);
  for (let i = 1; i <= 6; i++) {
    await touch(page, 'touchMove', [walk, {x: 40, y: 200 + 15 * i, id: 3}]);
    await sleep(30);
  }
  const walked = await later(page, tapped, 30);
  check(tapped.haptics_on && tapped.player[0] > going.player[0] + 0.3 && walked.player[0] > tapped.player[0] + 0.5 &&
        Math.abs(walked.player[2] - going.player[2]) < 0.05,
        'a second finger taps buttons while the first walks, and on the floor it is ignored',
        `${JSON.stringify(going.player)}, ${JSON.stringify(tapped.player)}, ${JSON.stringify(walked.player)}, vibration ${tapped.haptics_on}`);
  await touch(page, 'touchEnd', [walk]);
  const lifted = await later(page, walked, 40);
  const still = await later(page, lifted, 20);
  await touch(page, 'touchEnd', [{x: 40, y: 290, id: 3}]);
  check(moved(still, lifted) < 0.01, 'lifting the walking finger ends the walk, though another stays down',
        `${moved(still, lifted).toFixed(3)}`);

  // A cancel (the browser takes the touches, a call comes in) cannot be prevented, and is not
  // asked to be.
  await page.evaluate(() => {
    window.cancels = 0;
    document.getElementById('canvas').addEventListener('touchcancel', () => window.cancels++);
  });
  await touch(page, 'touchStart', [{x: 90, y: 240, id: 4}]);
  await touch(page, 'touchCancel', []);
  await later(page, still, 5);
  check(await page.evaluate(() => window.cancels) === 1 && !warnings.concat(infos).some((t) => /Ignored attempt to cancel/.test(t)),
        'a touchcancel is not prevented');

  // Walking on and on towards the near edge: the player stops at the level's floor edge.
  const floor = levelFloor();
  await page.keyboard.down('ArrowDown');
  let edge = await state(page), last = null;
  for (let i = 0; i < 400 && (!last || Math.abs(edge.player[2] - last.player[2]) > 0.01); i++) {
    last = edge;
    edge = await later(page, last, 20);
  }
  await page.keyboard.up('ArrowDown');
  check(edge.player[2] >= floor[1] && edge.player[2] < floor[1] + 1,
        'the player walks to the floor\'s edge and no further', `z ${edge.player[2].toFixed(2)}, floor from ${floor[1]}`);

  // Hiding the page (a phone user switching apps) pauses the game and puts the saves into the
  // browser's storage at once.
  await page.evaluate(() => {
    Object.defineProperty(document, 'visibilityState', {value: 'hidden', configurable: true});
    Object.defineProperty(document, 'hidden', {value: true, configurable: true});
    document.dispatchEvent(new Event('visibilitychange'));
  });
  s = await until(page, (t) => t.paused && !t.saves_dirty && t.saves_settled, 10000);
  check(s.paused && !s.saves_dirty && s.saves_settled, 'a hidden page pauses and its saves reach the browser',
        JSON.stringify(s));
  const frames = s.frames;
  await sleep(300);
  check((await state(page)).frames === frames, 'nothing steps while hidden');
  await sleep(1500);
  const shownAt = Date.now();
  await page.evaluate(() => {
    Object.defineProperty(document, 'visibilityState', {value: 'visible', configurable: true});
    Object.defineProperty(document, 'hidden', {value: false, configurable: true});
    document.dispatchEvent(new Event('visibilitychange'));
  });
  const back = await until(page, (t) => !t.paused && t.frames > frames + 3, 20000);
  // Game time since: no more than the wall time since it was shown (the away time, counted,
  // would add a whole second, the longest step).
  const since = (Date.now() - shownAt) / 1000;
  check(!back.paused && back.frames > frames + 3 && back.time - s.time < since + 0.5 && back.coins === 3000 &&
        moved(back, s) < 0.01, 'shown again, it plays on where it was; the time away is not game time',
        `${JSON.stringify(s)} then ${JSON.stringify(back)}`);

  // Installed: the service worker keeps the page.
  const worker = await page.waitForFunction(() => navigator.serviceWorker && navigator.serviceWorker.controller,
                                            {timeout: 60000, polling: 200}).then(() => true, () => false);
  check(worker, 'the service worker keeps an offline copy');
  // ... made from what the page had downloaded: each big file came whole once, and the
  // worker's install only asked whether it changed.
  const answers = (name) => server.log.slice(firstVisit).filter((a) => a.path === '/' + name).map((a) => a.status);
  const once = ['game.wasm', 'game.data', 'game.js'].map((name) => [name, answers(name)]);
  check(once.every(([, got]) => got.filter((code) => code === 200).length === 1 && got.includes(304)),
        'the first visit downloads each big file once; the worker revalidates them (304)', JSON.stringify(once));

  // --- What survives a reload or a closed tab, the moment after a change. --------------------
  await page.keyboard.press('KeyC');
  const changed = await until(page, (t) => t.coins === 4000);
  await page.reload();
  s = await running(page);
  check(s.coins === 4000, 'a reload at once after a change keeps it', String(s.coins));
  check(s.haptics_on === changed.haptics_on, 'a reload keeps the vibration setting');
  await page.keyboard.press('KeyC');
  await until(page, (t) => t.coins === 5000);
  await page.close();
  page = await tab(url + '?dev');
  s = await running(page);
  check(s.coins === 5000, 'a tab closed at once after a change keeps it', String(s.coins));

  // A killed tab (its renderer crashed: out of memory, a phone ending it) keeps every change
  // the page had said was written, and the page says so within half a second of a change.
  // From a store with nothing waiting, so the change is the first one since the last write.
  await until(page, (t) => t.frames > s.frames + 10 && !t.saves_dirty && t.saves_settled, 20000);
  await page.evaluate(() => {
    window.savedAt = [];
    window.addEventListener('airport-saved', () => window.savedAt.push(performance.now()));
    window.addEventListener('keydown', (e) => { if (e.code === 'KeyC') window.changedAt = performance.now(); }, true);
  });
  await page.keyboard.press('KeyC');
  s = await until(page, (t) => t.coins === 6000 && !t.saves_dirty && t.saves_settled, 20000);
  const writtenIn = await page.evaluate(() => {
    const last = window.savedAt[window.savedAt.length - 1];
    return last > window.changedAt ? last - window.changedAt : Infinity;  // no signal: never said
  });
  const crashed = new Promise((resolve) => page.once('error', resolve));
  (await page.createCDPSession()).send('Page.crash').catch(() => {});
  await Promise.race([crashed, sleep(10000)]);
  await page.close().catch(() => {});
  page = await tab(url + '?dev');
  s = await running(page);
  // The write comes a quarter of a second after the change; the bound leaves room for slow frames.
  check(s.coins === 6000 && writtenIn < 1500, 'a change the page has said is written survives a crash of the tab',
        `${s.coins} coins, written ${Math.round(writtenIn)} ms after the change`);
  const kept = s.coins;

  // --- Without ?dev the developer keys do nothing. A purchase asks to keep the storage. ---------
  await page.close();
  const plainTab = await tab(url);
  s = await running(plainTab);
  await plainTab.keyboard.press('KeyC');
  await plainTab.keyboard.press('KeyP');
  s = await later(plainTab, s, 20);
  check(s.coins === kept && s.time > 0, 'without ?dev the developer keys do nothing', `${s.coins} coins`);
  // Walking to the nearest pay pad on show until it takes coins.
  let paid = s;
  for (let i = 0; i < 120 && paid.coins >= kept; i++) {
    const pad = paid.pads.reduce((a, b) => (Math.hypot(a[0] - paid.player[0], a[1] - paid.player[2]) <
                                            Math.hypot(b[0] - paid.player[0], b[1] - paid.player[2]) ? a : b));
    const dx = pad[0] - paid.player[0], dz = pad[1] - paid.player[2];
    const keys = [];
    if (Math.abs(dx) > 0.3) keys.push(dx > 0 ? 'ArrowRight' : 'ArrowLeft');
    if (Math.abs(dz) > 0.3) keys.push(dz > 0 ? 'ArrowUp' : 'ArrowDown');
    for (const k of keys) await plainTab.keyboard.down(k);
    paid = await later(plainTab, paid, 3);
    for (const k of keys) await plainTab.keyboard.up(k);
    paid = await later(plainTab, paid, 2);
  }
  paid = await until(plainTab, (t) => t.persists > 0, 20000);
  check(paid.coins < kept && paid.persists === 1, 'the first purchase asks the browser to keep the saves (once)',
        `${paid.coins} coins, asked ${paid.persists} times`);

  // --- Two tabs: one plays. Both in view (two windows), "Play here" chooses. ------------------
  const second = await tab(url + '?dev', phone, null, browser, {type: 'window'});
  await second.waitForFunction(() => getComputedStyle(document.getElementById('elsewhere')).display !== 'none',
                               {timeout: 60000, polling: 200}).catch(() => {});
  const text = await second.$eval('#elsewhere', (e) => e.textContent);
  check(/The game is open in another tab/.test(text) && !(await second.evaluate(() => window.Module && Module.calledRun)),
        'a second tab says the game is open in another tab, and does not start it', text);
  await until(plainTab, (t) => !t.saves_dirty && t.saves_settled);
  await second.click('#elsewhere button');
  s = await running(second);
  // The first tab, still in view, may have paid on at a pad until it stopped: its last state
  // is what it handed over.
  const gone = await until(plainTab, (t) => (t.holds & 8) !== 0, 20000);
  const first = {coins: gone.coins};
  check(s.coins === first.coins && (gone.holds & 8) && await shown(plainTab, '#elsewhere'),
        '"Play here" stops the first tab after it saved, and plays on from there',
        `${first.coins} then ${s.coins}, first tab holds ${gone.holds}`);
  await second.keyboard.press('KeyC');
  s = await until(second, (t) => t.coins === first.coins + 1000 && t.saves_settled && !t.saves_dirty);
  const stale = await state(plainTab);
  await plainTab.close();  // its pagehide must not write its older saves over the new ones
  await second.reload();
  s = await running(second);
  check(s.coins === first.coins + 1000 && stale.frames === gone.frames,
        'the stopped tab neither steps nor saves, not even as it closes', `${s.coins} coins`);

  // Without Web Locks the tabs ask each other over a BroadcastChannel.
  const noLocks = () => { delete Navigator.prototype.locks; };
  const third = await tab(url + '?dev', undefined, noLocks);
  await third.waitForFunction(() => getComputedStyle(document.getElementById('elsewhere')).display !== 'none',
                              {timeout: 60000, polling: 200}).then(() => true, () => false);
  const waits = await shown(third, '#elsewhere');
  await third.click('#elsewhere button');
  s = await running(third);
  check(waits && s.coins === first.coins + 1000 && ((await state(second)).holds & 8),
        'without Web Locks a BroadcastChannel does the same', `${s.coins} coins`);
  await second.close();
  page = third;

  // Two tabs opened together, the one in the background winning the lock: hidden, it cannot
  // even draw its first frame, so it hands the game to the one in view. (A profile of their
  // own: their saves and lock are not the other tabs'.)
  const together = await browser.createBrowserContext();
  const behind = await tab(null, phone, null, together);
  const front = await tab(null, phone, null, together);  // shown; `behind` is hidden from now
  await behind.goto(url);
  const locked = await behind.waitForFunction(async () => (await navigator.locks.query()).held.length > 0,
                                              {timeout: 60000, polling: 100}).then(() => true, () => false);
  await front.goto(url);
  const ahead = await running(front, 90000).catch((e) => ({frames: -1, error: e.message}));
  const left = await behind.evaluate(() => [document.visibilityState, !!(window.Module && Module.gameRunning),
                                            getComputedStyle(document.getElementById('elsewhere')).display]);
  check(locked && ahead.frames > 3 && left[0] === 'hidden' && !left[1] && left[2] !== 'none',
        'two tabs opened together: the hidden one that won the lock hands it to the one in view',
        `locked ${locked}, front ${JSON.stringify(ahead).slice(0, 200)}, behind ${left.join()}`);
  await together.close();

  // --- Sound on a browser that starts audio only in a touchend or a click (iOS Safari and
  // Chrome count no touchstart). Hidden, the audio stops; shown, it plays on. ---------------------
  const touchendOnly = () => {
    let allowed = false;
    const resume = AudioContext.prototype.resume;
    AudioContext.prototype.resume = function () {
      const type = window.event && window.event.type;
      allowed = allowed || type === 'touchend' || type === 'click';
      return allowed ? resume.call(this) : Promise.resolve();
    };
    const Context = window.AudioContext;
    window.AudioContext = class extends Context {
      constructor(...args) {
        super(...args);
        super.suspend();  // as a phone's starts, before any gesture
      }
    };
  };
  const quiet = await browser.createBrowserContext();
  const mute = await tab(url, phone, touchendOnly, quiet);
  let heard = await running(mute);
  heard = await until(mute, (t) => t.audio.context !== 'none' && t.audio.context !== 'running', 20000);
  const untouched = heard.audio.context;
  await touch(mute, 'touchStart', [{x: 90, y: 240, id: 1}]);
  await touch(mute, 'touchEnd', [{x: 90, y: 240, id: 1}]);
  heard = await until(mute, (t) => t.audio.context === 'running', 20000);
  check(untouched === 'suspended' && heard.audio.context === 'running',
        'where only a touchend may start the audio, the first tap starts it', `${untouched} then ${heard.audio.context}`);
  const over = await quiet.newPage();  // hides the game's tab
  const hushed = await until(mute, (t) => t.audio.context === 'suspended', 20000);
  await over.close();
  await mute.bringToFront();
  const resumed = await until(mute, (t) => t.audio.context === 'running' && !t.paused, 20000);
  check(hushed.audio.context === 'suspended' && resumed.audio.context === 'running',
        'a hidden page suspends its audio, and shown again it resumes',
        `${hushed.audio.context} then ${resumed.audio.context}`);
  await quiet.close();

  // --- The WebGL context lost and back: drawn anew, playing on. ----------------------------------
  s = await later(page, s, 5);
  await page.evaluate(() => {
    window.loseContext = document.getElementById('canvas').getContext('webgl2').getExtension('WEBGL_lose_context');
    window.loseContext.loseContext();
  });
  const lost = await until(page, (t) => (t.holds & 4) !== 0, 20000);
  await sleep(300);
  const still2 = await state(page);
  await page.evaluate(() => window.loseContext.restoreContext());
  const restored = await until(page, (t) => t.renderers_made === s.renderers_made + 1 && t.frames > still2.frames + 10, 60000);
  const redrawn = await pixels(browser, await page.screenshot({type: 'png'}));
  check((lost.holds & 4) && still2.frames === lost.frames && restored.frames > still2.frames + 10 &&
        redrawn.colours > 50 && redrawn.floorShare > 0.5 && redrawn.gold > 30,
        'a lost WebGL context pauses the game; back, everything is drawn anew and it plays on',
        `holds ${lost.holds}, renderers ${restored.renderers_made}, ${redrawn.colours} colours, floor ${redrawn.floorShare.toFixed(2)}`);

  // --- The site's data cleared with the tab open: the saves are written again. ---------------------
  const cdp = await page.createCDPSession();
  const origin = new URL(url).origin;
  await cdp.send('Storage.clearDataForOrigin', {origin, storageTypes: 'indexeddb'});
  await page.keyboard.press('KeyC');
  s = await until(page, (t) => t.coins === first.coins + 2000 && !t.saves_dirty && t.saves_settled, 20000);
  await page.reload();
  s = await running(page);
  check(s.coins === first.coins + 2000 && !(await shown(page, '#notice')),
        'after the site\'s data is cleared, the next save writes the whole store again', String(s.coins));
  // ... and a browser that refuses the storage says so on the page.
  // (No copy in flight when the data goes: one cut off by the clearing can take a while to fail.)
  await until(page, (t) => !t.saves_dirty && t.saves_settled, 20000);
  await page.evaluate(() => {
    IDBFactory.prototype.open = () => { throw new DOMException('storage refused', 'SecurityError'); };
  });
  await cdp.send('Storage.clearDataForOrigin', {origin, storageTypes: 'indexeddb'});
  await page.keyboard.press('KeyC');
  await page.waitForFunction(() => getComputedStyle(document.getElementById('notice')).display !== 'none',
                             {timeout: 60000, polling: 200}).catch(() => {});
  const notice = await page.$eval('#notice', (e) => getComputedStyle(e).display !== 'none' && e.textContent);
  check(notice === 'Progress cannot be saved in this browser', 'storage refused: the page says so', String(notice));
  await cdp.detach();

  // --- A phone's screen: the pixel budget, on its side, notches. ----------------------------------
  await page.close();
  page = await tab(url, {width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true});
  s = await running(page);
  const css = await page.$eval('#canvas', (e) => [e.clientWidth, e.clientHeight]);
  check(s.screen[0] * s.screen[1] <= 1.5e6 && s.screen[0] * s.screen[1] > 1.4e6 &&
        Math.abs(s.screen[0] / s.screen[1] - css[0] / css[1]) < 0.01 && css.join() === '390,844',
        'at 390x844@3 the canvas draws within 1.5 megapixels, scaled up to the whole screen',
        `${s.screen.join('x')} for ${css.join('x')} CSS pixels`);
  // The gear and the switch where the HUD puts them on this screen: the same canvas units as on
  // the small one, at this screen's scale.
  const units = (p, from) => [(p[0] - from[0]) * 2 / (Math.sqrt(360 * 640) / Math.sqrt(1080 * 1920)),
                              (p[1] - from[1]) * 2 / (Math.sqrt(360 * 640) / Math.sqrt(1080 * 1920))];
  const onScreen = (u, at) => {
    const perCss = Math.sqrt(s.screen[0] * s.screen[1] / (1080 * 1920)) / (s.screen[0] / css[0]);
    return [at[0] + u[0] * perCss, at[1] + u[1] * perCss];
  };
  await page.touchscreen.tap(...onScreen(units(gear, [180, 0]), [css[0], 0]));
  await later(page, s, 10);
  await page.touchscreen.tap(...onScreen(units(toggle, [90, 160]), [css[0] / 2, css[1] / 2]));
  s = await until(page, (t) => t.haptics_on === false, 20000);
  check(s.haptics_on === false, 'taps land where they are meant to at the capped ratio');
  await page.setViewport({width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true});
  const turned = await until(page, (t) => (t.holds & 2) !== 0, 20000);
  await sleep(300);
  const frozen = await state(page);
  check(await shown(page, '#turn') && (turned.holds & 2) && frozen.frames === turned.frames,
        'a phone on its side is asked to turn upright, and the game waits', `holds ${turned.holds}`);
  await page.setViewport({width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true});
  s = await until(page, (t) => t.holds === 0 && t.frames > turned.frames + 3, 20000);
  check(!(await shown(page, '#turn')) && s.holds === 0, 'upright again, it plays on');
  const insets = await page.createCDPSession();
  await insets.send('Emulation.setSafeAreaInsetsOverride', {insets: {top: 47, bottom: 34, left: 0, right: 0}});
  s = await later(page, s, 5);
  const box = await page.$eval('#canvas', (e) => { const r = e.getBoundingClientRect(); return [r.top, r.bottom]; });
  check(box[0] === 47 && box[1] === 844 - 34, 'the canvas, with the coin pill and the gear, keeps clear of a notch and the home bar',
        JSON.stringify(box));
  await insets.detach();
  await page.close();
  const desk = await tab(url, {width: 1000, height: 600, deviceScaleFactor: 1});
  s = await running(desk);
  const column = await desk.$eval('#canvas', (e) => e.clientWidth);
  check(!(await shown(desk, '#turn')) && s.holds === 0 && Math.abs(column - 600 * 9 / 16) < 1,
        'a wide desktop window keeps its portrait column', `${column} px`);
  await desk.close();

  // --- A first visit over a slow line sees the download's progress. -----------------------------
  const fresh = await browser.createBrowserContext();
  const slow = await fresh.newPage();
  await slow.emulateNetworkConditions({download: 512 * 1024, upload: 512 * 1024, latency: 20});
  await slow.goto(url, {waitUntil: 'domcontentloaded'});
  const progress = await slow.waitForFunction(() => {
    const fill = parseFloat(document.getElementById('fill').style.width) || 0;
    const text = document.getElementById('status').textContent;
    return fill > 0 && fill < 100 && /Loading… [0-9.]+ MB/.test(text) ? `${fill}% ${text}` : false;
  }, {timeout: 60000, polling: 50}).then((h) => h.jsonValue(), () => false);
  check(progress, 'the loading cover shows the download\'s progress', String(progress));
  await fresh.close();

  // A browser without WebGL 2 gets a plain message in place of the game, and downloads none of it.
  const old = await tab(null, undefined, () => {
    const getContext = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
      return kind === 'webgl2' ? null : getContext.call(this, kind, ...rest);
    };
  });
  const asked = [];
  old.on('request', (r) => asked.push(new URL(r.url()).pathname));
  await old.goto(url);
  await sleep(500);
  const told = await old.$eval('#status', (e) => e.textContent);
  check(/no WebGL 2/.test(told) && !asked.some((p) => /game\.(wasm|data|js)$/.test(p)),
        'without WebGL 2 the page says so, and downloads none of the game', `${told}; fetched ${asked.join(' ')}`);
  await old.close();

  // A browser that cannot compile the game's wasm (an old one, without WebAssembly's
  // exceptions) is told so, not to check its connection.
  const older = await tab(url, undefined, () => {
    const refuse = () => Promise.reject(new WebAssembly.CompileError('unknown opcode'));
    WebAssembly.compileStreaming = refuse;
    WebAssembly.compile = refuse;
  });
  const cannot = await older.waitForFunction(() => {
    const text = document.getElementById('status').textContent;
    return /cannot run/.test(text) ? text : false;
  }, {timeout: 60000, polling: 200}).then((h) => h.jsonValue(), () => 'no message');
  check(/This browser cannot run the game/.test(cannot) && !/connection/.test(cannot),
        'a browser that cannot compile the game says so', cannot);
  await older.close();

  // A start that fails after the game was made (here the browser refuses the game's own WebGL
  // context) says why on the page, with no script error.
  const refused = await tab(url, undefined, () => {
    const getContext = HTMLCanvasElement.prototype.getContext;
    let asked = 0;
    HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
      return kind === 'webgl2' && ++asked > 1 ? null : getContext.call(this, kind, ...rest);
    };
  });
  const why = await refused.waitForFunction(() => {
    const text = document.getElementById('status').textContent;
    return /could not start/.test(text) ? text : false;
  }, {timeout: 90000, polling: 200}).then((h) => h.jsonValue(), () => 'no message');
  check(/no WebGL 2/.test(why), 'a start that fails half way says why on the page', why);
  await refused.close();

  // --- A new build behind a server that lets browsers keep files for an hour: the new worker
  // installs the new files, not the old ones from the HTTP cache. Then offline. -------------------
  const copy = fs.mkdtempSync(path.join(os.tmpdir(), 'airport-build-'));
  for (const f of files(root)) {
    if (/\.(br|gz)$/.test(f)) continue;
    const to = path.join(copy, path.relative(root, f));
    fs.mkdirSync(path.dirname(to), {recursive: true});
    fs.copyFileSync(f, to);
  }
  const plainServer = await serve(copy, {maxAge: 3600});
  const plainUrl = `http://127.0.0.1:${plainServer.address().port}/`;
  const other = await browser.createBrowserContext();
  const installed = await tab(plainUrl, undefined, null, other);
  await running(installed);
  await installed.waitForFunction(() => navigator.serviceWorker.controller, {timeout: 60000, polling: 200});
  fs.appendFileSync(path.join(copy, 'game.js'), '\n// the second build\n');
  const sw = fs.readFileSync(path.join(copy, 'sw.js'), 'utf8');
  fs.writeFileSync(path.join(copy, 'sw.js'), sw.replace(/const VERSION = '([^']*)'/, "const VERSION = '$1-second'"));
  const updated = await installed.evaluate(async () => {
    const reg = await navigator.serviceWorker.getRegistration();
    await reg.update();
    for (let i = 0; i < 600; i++) {
      const names = await caches.keys();
      const name = names.find((n) => n.endsWith('-second'));
      if (name && reg.active && reg.active.state === 'activated' && names.length === 1) {
        const hit = await (await caches.open(name)).match('game.js');
        return hit ? (await hit.text()).includes('the second build') : 'no game.js';
      }
      await new Promise((r) => setTimeout(r, 100));
    }
    return 'no new worker: ' + (await caches.keys()).join();
  });
  check(updated === true, 'a new build\'s worker keeps the new files, not the browser\'s cached old ones', String(updated));

  await new Promise((r) => { plainServer.close(r); plainServer.closeAllConnections(); });
  await installed.setOfflineMode(true);
  await installed.reload();
  s = await running(installed);
  check(s.frames > 3, 'offline, the page starts from its copy');
  await other.close();
  fs.rmSync(copy, {recursive: true, force: true});
  check(errors.length === 0, 'no script errors', errors.join('; '));
} catch (e) {
  check(false, 'the page runs', String(e && e.stack || e));
} finally {
  await browser.close();
  server.close();
  fs.rmSync(profile, {recursive: true, force: true});
}

console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
