// Measures the web page in Debian's Chromium (headless, software WebGL 2 through SwiftShader),
// by the wall clock. Two measures:
//
//   node tests/web/page_bench.mjs build/web [seconds] [WIDTHxHEIGHT@RATIO] [QUERY] [walk]
//     frames per second after the first frames have warmed up, the frame rate unlocked
//     (720x1280@1 by default; QUERY like "pixels=0" is added to the page's address; "walk" keeps
//     the player walking, left and right, the whole time). Prints one line:
//     "web_page_fps <fps> frame_ms <ms> frames <n> size <w>x<h> screen <screen> [<query>] [walk]".
//
//   node tests/web/page_bench.mjs build/web first-frame WIDTHxHEIGHT@RATIO LINE [runs]
//     a first visit's time from the address to the game's first frame (a fresh profile each run:
//     nothing cached, no service worker), the median of `runs` (3 by default), served by the
//     page's own server (scripts/web-serve.py, brotli), over LINE:
//       fast       the loopback, as fast as it goes
//       slow4g     the browser's "Slow 4G" (180,000 B/s down, 562.5 ms latency)
//       slow4g-cpu4  the same with the page's CPU four times slower
//       link       a server that sends everything through one 1.44 Mbit/s link (180,000 B/s),
//                  the service worker's fetches too
//     Prints "web_first_frame_ms <median> runs <ms,...> screen <screen> line <line> bytes <n>"
//     (bytes: the bodies the server sent in the last run).
import {spawn} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import puppeteer, {PredefinedNetworkConditions} from 'puppeteer-core';

import {serve} from './serve.mjs';

const root = path.resolve(process.argv[2] || 'build/web');
const source = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
const firstFrame = process.argv[3] === 'first-frame';
const usage = (what) => {
  console.error(`page_bench: ${what}`);
  process.exit(2);
};

function parseScreen(text) {
  const m = /^(\d+)x(\d+)@(\d+(?:\.\d+)?)$/.exec(text);
  if (!m) usage(`the screen must be WIDTHxHEIGHT@RATIO (like 390x844@3), not "${text}"`);
  return {width: Number(m[1]), height: Number(m[2]), deviceScaleFactor: Number(m[3])};
}

// The page's own server on a free port, counting the body bytes it sends.
async function pageServer(throttle) {
  const args = [path.join(source, 'scripts/web-serve.py'), root, '--port', '0', '--log'];
  if (throttle) args.push('--throttle', String(throttle));
  const child = spawn('python3', args, {stdio: ['ignore', 'pipe', 'inherit']});
  const server = {bytes: 0, close: () => child.kill()};
  server.port = await new Promise((resolve, reject) => {
    let out = '', port = 0;
    child.stdout.on('data', (b) => {
      out += b;
      let end;
      while ((end = out.indexOf('\n')) >= 0) {
        const line = out.slice(0, end);
        out = out.slice(end + 1);
        const m = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(line);
        if (!port && m) resolve(port = Number(m[1]));
        else server.bytes += Number(line.split(' ')[3]) || 0;
      }
    });
    child.on('exit', (code) => { if (!port) reject(new Error(`web-serve.py ended (${code}) before serving`)); });
  });
  return server;
}

function launch(extra = []) {
  const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', ...extra];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');  // Chromium refuses root otherwise
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'airport-chromium-'));
  return puppeteer.launch({executablePath: chromium, headless: true, args, userDataDir: profile})
    .then((browser) => ({browser, profile}));
}

async function measureFirstFrame() {
  const screen = parseScreen(process.argv[4] || '360x640@2');
  const line = process.argv[5] || 'fast';
  const lines = ['fast', 'slow4g', 'slow4g-cpu4', 'link'];
  if (!lines.includes(line)) usage(`the line must be one of ${lines.join(', ')}, not "${line}"`);
  const runs = Number(process.argv[6] || 3);
  if (!(runs >= 1)) usage(`the number of runs must be at least 1, not "${process.argv[6]}"`);
  const server = await pageServer(line === 'link' ? 180000 : 0);
  const {browser, profile} = await launch();
  const times = [];
  let bytes = 0;
  try {
    for (let i = 0; i < runs; i++) {
      const context = await browser.createBrowserContext();  // nothing cached, no worker
      const page = await context.newPage();
      await page.setViewport({...screen, isMobile: true, hasTouch: true});
      if (line.startsWith('slow4g')) await page.emulateNetworkConditions(PredefinedNetworkConditions['Slow 4G']);
      if (line === 'slow4g-cpu4') await page.emulateCPUThrottling(4);
      const before = server.bytes;
      await page.goto(`http://127.0.0.1:${server.port}/`, {waitUntil: 'domcontentloaded'});
      const ms = await page.waitForFunction(() => {
        const mark = performance.getEntriesByName('airport-first-frame')[0];
        return mark ? mark.startTime : false;
      }, {timeout: 300000, polling: 50}).then((h) => h.jsonValue());
      times.push(ms);
      // What the visit downloaded, the worker's install with it.
      await page.waitForFunction(() => navigator.serviceWorker && navigator.serviceWorker.controller,
                                 {timeout: 120000, polling: 200}).catch(() => {});
      bytes = server.bytes - before;
      await context.close();
    }
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(profile, {recursive: true, force: true});
  }
  const sorted = [...times].sort((a, b) => a - b);
  console.log(`web_first_frame_ms ${Math.round(sorted[Math.floor(sorted.length / 2)])} runs ` +
              `${times.map(Math.round).join(',')} screen ${process.argv[4] || '360x640@2'} line ${line} bytes ${bytes}`);
}

async function measureFps() {
  const seconds = Number(process.argv[3] || 10);
  if (!(seconds > 0)) usage(`the measuring time must be a positive number of seconds, not "${process.argv[3]}"`);
  const screenText = process.argv[4] || '720x1280@1';
  const screen = parseScreen(screenText);
  const query = process.argv[5] || '';
  const walk = process.argv[6] === 'walk';
  const server = await serve(root);
  const url = `http://127.0.0.1:${server.address().port}/`;
  // Animation frames as fast as the page can draw them, like the native benchmark without vsync.
  const {browser, profile} = await launch(['--disable-frame-rate-limit', '--disable-gpu-vsync']);
  try {
    const page = await browser.newPage();
    await page.setViewport(screen);
    await page.goto(url + (query ? '?' + new URLSearchParams(query) : ''));
    const state = () => page.evaluate(() => JSON.parse(Module.UTF8ToString(Module._airport_state())));
    await page.waitForFunction(() => window.Module && Module.gameRunning &&
                                     JSON.parse(Module.UTF8ToString(Module._airport_state())).frames > 60,
                               {timeout: 300000, polling: 200});
    const start = await state();
    const t0 = Date.now();
    if (walk) {
      // Left and right in turn, each for a second and a half: the player keeps walking.
      for (let i = 0; Date.now() - t0 < seconds * 1000; i++) {
        const key = i % 2 ? 'ArrowLeft' : 'ArrowRight';
        await page.keyboard.down(key);
        await new Promise((r) => setTimeout(r, Math.min(1500, Math.max(0, seconds * 1000 - (Date.now() - t0)))));
        await page.keyboard.up(key);
      }
    } else {
      await new Promise((r) => setTimeout(r, seconds * 1000));
    }
    const end = await state();
    const wall = (Date.now() - t0) / 1000;
    const frames = end.frames - start.frames;
    console.log(`web_page_fps ${(frames / wall).toFixed(1)} frame_ms ${(wall / frames * 1000).toFixed(2)} ` +
                `frames ${frames} size ${end.screen[0]}x${end.screen[1]} screen ${screenText}` +
                `${query ? ' ' + query : ''}${walk ? ' walk' : ''}`);
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(profile, {recursive: true, force: true});
  }
}

try {
  await (firstFrame ? measureFirstFrame() : measureFps());
  process.exit(0);
} catch (e) {
  console.error(`page_bench: ${e && e.stack || e}`);
  process.exit(1);
}
