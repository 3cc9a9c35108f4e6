// The web build in a real browser: Debian's Chromium, headless with software WebGL 2, driven by
// puppeteer-core against a server started here on a free loopback port. Usage:
//   node tests/web/page_test.mjs build/web
// Prints one line per check and "N passed, N failed" last; exits 1 if any check failed.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import puppeteer from 'puppeteer-core';

import {serve} from './serve.mjs';

const root = path.resolve(process.argv[2] || 'build/web');
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';

let passed = 0, failed = 0;
function check(ok, what, detail = '') {
  if (ok) passed++; else failed++;
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}${ok || !detail ? '' : ': ' + detail}`);
}

// The game's state, with the vibrations asked of the browser so far read in the same breath.
async function state(page) {
  return page.evaluate(() => Object.assign(JSON.parse(Module.UTF8ToString(Module._airport_state())),
                                           {vibrations: window.vibrations || []}));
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
    await new Promise((r) => setTimeout(r, 100));
  }
}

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

// What a phone downloads, compressed as a server with brotli sends it: every file of the page.
function files(dir) {
  return fs.readdirSync(dir, {withFileTypes: true}).flatMap((e) =>
    e.isDirectory() ? files(path.join(dir, e.name)) : [path.join(dir, e.name)]);
}
const compressed = files(root).reduce((sum, f) => sum + zlib.brotliCompressSync(fs.readFileSync(f), {
  params: {[zlib.constants.BROTLI_PARAM_QUALITY]: 11}}).length, 0);
check(compressed <= 1 << 20, 'the download is at most 1 MB with brotli', `${compressed} bytes`);

const server = await serve(root);
const url = `http://127.0.0.1:${server.address().port}/`;
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'airport-chromium-'));
const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');  // Chromium refuses root otherwise
const browser = await puppeteer.launch({executablePath: chromium, headless: true, args, userDataDir: profile});

try {
  const page = await browser.newPage();
  // The vibrations the game asks for, in place of a motor headless Chromium does not have.
  await page.evaluateOnNewDocument(() => {
    window.vibrations = [];
    Object.defineProperty(Navigator.prototype, 'vibrate', {
      configurable: true, value(pattern) { window.vibrations.push(pattern); return true; }});
  });
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('console', (m) => console.log(`  page ${m.type()}: ${m.text()}`));
  // A small phone held upright at twice the pixel density: the canvas gets 360x640 pixels.
  await page.setViewport({width: 180, height: 320, deviceScaleFactor: 2, isMobile: true, hasTouch: true});
  await page.goto(url);

  let s = await running(page);
  check(s.screen[0] === 360 && s.screen[1] === 640, 'the canvas fills the page at the device pixel ratio',
        JSON.stringify(s.screen));
  check(s.coins === 1000, 'a first visit starts with the starting coins', String(s.coins));
  const cover = await page.$eval('#cover', (e) => e.classList.contains('gone'));
  check(cover, 'the loading cover is gone once the game runs');
  const scroll = await page.evaluate(() => [getComputedStyle(document.body).overflow,
                                           getComputedStyle(document.body).touchAction,
                                           getComputedStyle(document.body).userSelect]);
  check(scroll.join() === 'hidden,none,none', 'the page neither scrolls, zooms nor selects text', scroll.join());

  const shot = await pixels(browser, await page.screenshot({type: 'png'}));
  check(shot.colours > 50, 'the first frames show a lit scene', `${shot.colours} colours`);
  check(shot.floorShare > 0.5, 'the floor fills the lower half', shot.floorShare.toFixed(2));
  check(shot.gold > 30 && shot.dark > 30, 'the coin pill is at the top centre', `gold ${shot.gold}, dark ${shot.dark}`);

  // A finger drags from the lower middle to the right and holds: the player walks.
  const before = (await state(page)).player;
  await page.touchscreen.touchStart(90, 240);
  for (let i = 1; i <= 10; i++) {
    await page.touchscreen.touchMove(90 + 4 * i, 240);
    await new Promise((r) => setTimeout(r, 30));
  }
  const walking = await until(page, (t) => Math.hypot(t.player[0] - before[0], t.player[2] - before[2]) > 1.5);
  await page.touchscreen.touchEnd();
  const moved = Math.hypot(walking.player[0] - before[0], walking.player[2] - before[2]);
  check(moved > 1.5, 'a touch drag walks the player', `moved ${moved.toFixed(2)}`);

  // The mouse drags the same stick (back to the left); the arrow keys walk too (to the right).
  const rested = await until(page, (t) => t.frames > walking.frames + 10);
  await page.mouse.move(90, 240);
  await page.mouse.down();
  for (let i = 1; i <= 10; i++) {
    await page.mouse.move(90 - 4 * i, 240);
    await new Promise((r) => setTimeout(r, 30));
  }
  const dragged = await until(page, (t) => rested.player[0] - t.player[0] > 1.5);
  await page.mouse.up();
  check(rested.player[0] - dragged.player[0] > 1.5, 'a mouse drag walks the player',
        `x ${rested.player[0].toFixed(2)} to ${dragged.player[0].toFixed(2)}`);
  const stopped = await until(page, (t) => t.frames > dragged.frames + 10);
  await page.keyboard.down('ArrowRight');
  const keyed = await until(page, (t) => t.player[0] - stopped.player[0] > 1.0);
  await page.keyboard.up('ArrowRight');
  check(keyed.player[0] - stopped.player[0] > 1.0, 'the arrow keys walk the player',
        `x ${stopped.player[0].toFixed(2)} to ${keyed.player[0].toFixed(2)}`);
  await until(page, (t) => t.frames > keyed.frames + 10);

  // The developer key adds 1000 coins; hiding the page (a phone user switching apps) pauses
  // the game and puts the saves into the browser's storage at once.
  // (A pulse while the game starts comes before the page can vibrate: count from here.)
  const before1 = await state(page);
  await page.keyboard.press('KeyC');
  s = await until(page, (t) => t.coins === 2000);
  check(s.coins === 2000, 'the C key adds coins', String(s.coins));
  const buzzed = s.vibrations.slice(before1.vibrations.length);
  check(s.haptic_pulses > before1.haptic_pulses && buzzed.length === s.haptic_pulses - before1.haptic_pulses &&
        buzzed.every((ms) => ms > 0 && ms <= 50),
        'each selection pulse is one short vibration',
        `${s.haptic_pulses - before1.haptic_pulses} pulses, vibrations ${JSON.stringify(buzzed)}`);

  // A finger on the settings button (top right) is over the UI: no joystick, the player stays;
  // lifting it opens the settings, whose switch turns vibration off.
  const gear = [166, 15], toggle = [125, 75], soundSwitch = [125, 97], musicSwitch = [125, 118];
  await page.touchscreen.touchStart(...gear);
  const pressed = await until(page, (t) => t.frames > s.frames + 3);
  for (let i = 1; i <= 4; i++) {
    await page.touchscreen.touchMove(gear[0] - 1.5 * i, gear[1]);  // far enough to walk, still on it
    await new Promise((r) => setTimeout(r, 30));
  }
  const held = await until(page, (t) => t.frames > pressed.frames + 20);
  await page.touchscreen.touchEnd();
  const stayed = Math.hypot(held.player[0] - pressed.player[0], held.player[2] - pressed.player[2]);
  check(stayed < 0.05, 'a finger on a button is over the UI and does not walk', `moved ${stayed.toFixed(3)}`);
  await until(page, (t) => t.frames > held.frames + 5);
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
  await page.evaluate(() => {
    Object.defineProperty(document, 'visibilityState', {value: 'hidden', configurable: true});
    Object.defineProperty(document, 'hidden', {value: true, configurable: true});
    document.dispatchEvent(new Event('visibilitychange'));
  });
  s = await until(page, (t) => t.paused && !t.saves_dirty && t.saves_settled, 10000);
  check(s.paused && !s.saves_dirty && s.saves_settled, 'a hidden page pauses and its saves reach the browser',
        JSON.stringify(s));
  const frames = s.frames;
  await new Promise((r) => setTimeout(r, 300));
  check((await state(page)).frames === frames, 'nothing steps while hidden');
  await new Promise((r) => setTimeout(r, 1500));
  const shown = Date.now();
  await page.evaluate(() => {
    Object.defineProperty(document, 'visibilityState', {value: 'visible', configurable: true});
    Object.defineProperty(document, 'hidden', {value: false, configurable: true});
    document.dispatchEvent(new Event('visibilitychange'));
  });
  const back = await until(page, (t) => !t.paused && t.frames > frames + 3, 20000);
  // Game time since: no more than the wall time since it was shown (the away time, counted,
  // would add a whole second, the longest step).
  const since = (Date.now() - shown) / 1000;
  check(!back.paused && back.frames > frames + 3 && back.time - s.time < since + 0.5 && back.coins === 3000 &&
        Math.hypot(back.player[0] - s.player[0], back.player[2] - s.player[2]) < 0.01,
        'shown again, it plays on where it was; the time away is not game time',
        `${JSON.stringify(s)} then ${JSON.stringify(back)}`);

  // Installed: the service worker keeps the page, so with the server gone it starts all the same.
  const worker = await page.waitForFunction(() => navigator.serviceWorker && navigator.serviceWorker.controller,
                                            {timeout: 60000, polling: 200}).then(() => true, () => false);
  check(worker, 'the service worker keeps an offline copy');

  await page.reload();
  s = await running(page);
  check(s.coins === 3000, 'a reload keeps every coin', String(s.coins));
  check(!s.haptics_on, 'a reload keeps vibration off');

  // A first visit over a slow line (a fresh profile, no offline copy yet) sees the download's
  // progress on the loading cover.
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

  // A browser without WebGL 2 gets a plain message in place of the game.
  const old = await browser.newPage();
  await old.evaluateOnNewDocument(() => {
    const getContext = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
      return kind === 'webgl2' ? null : getContext.call(this, kind, ...rest);
    };
  });
  await old.goto(url);
  const told = await old.$eval('#status', (e) => e.textContent);
  check(/no WebGL 2/.test(told), 'without WebGL 2 the page says so', told);
  await old.close();

  await new Promise((r) => { server.close(r); server.closeAllConnections(); });
  await page.setOfflineMode(true);
  await page.reload();
  s = await running(page);
  check(s.coins === 3000, 'offline, the page starts from its copy with the saves', String(s.coins));
  check(errors.length === 0, 'no script errors', errors.join('; '));
} catch (e) {
  check(false, 'the page runs', String(e && e.stack || e));
} finally {
  await browser.close();
  server.close();
  server.closeAllConnections();
  fs.rmSync(profile, {recursive: true, force: true});
}

console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
