// Frames per second of the web page in Debian's Chromium (headless, software WebGL 2 through
// SwiftShader, the frame rate unlocked), by the wall clock: the game as it starts, after its
// first frames have warmed up. Usage:
//   node tests/web/page_bench.mjs build/web [seconds] [WIDTHxHEIGHT@RATIO] [QUERY]
// (720x1280@1 by default; QUERY like "pixels=0" is added to the page's address). Prints one
// line: "web_page_fps <fps> frame_ms <ms> frames <n> size <w>x<h> screen <screen> [<query>]".
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

import {serve} from './serve.mjs';

const root = path.resolve(process.argv[2] || 'build/web');
const seconds = Number(process.argv[3] || 10);
if (!(seconds > 0)) {
  console.error(`page_bench: the measuring time must be a positive number of seconds, not "${process.argv[3]}"`);
  process.exit(2);
}
const screen = /^(\d+)x(\d+)@(\d+(?:\.\d+)?)$/.exec(process.argv[4] || '720x1280@1');
if (!screen) {
  console.error(`page_bench: the screen must be WIDTHxHEIGHT@RATIO (like 390x844@3), not "${process.argv[4]}"`);
  process.exit(2);
}
const query = process.argv[5] || '';
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';

const server = await serve(root);
const url = `http://127.0.0.1:${server.address().port}/`;
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'airport-chromium-'));
// Animation frames as fast as the page can draw them, like the native benchmark without vsync.
const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-frame-rate-limit',
              '--disable-gpu-vsync'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({executablePath: chromium, headless: true, args, userDataDir: profile});
let code = 0;
try {
  const page = await browser.newPage();
  await page.setViewport({width: Number(screen[1]), height: Number(screen[2]), deviceScaleFactor: Number(screen[3])});
  await page.goto(url + (query ? '?' + new URLSearchParams(query) : ''));
  const state = () => page.evaluate(() => JSON.parse(Module.UTF8ToString(Module._airport_state())));
  await page.waitForFunction(() => window.Module && Module.gameRunning &&
                                   JSON.parse(Module.UTF8ToString(Module._airport_state())).frames > 60,
                             {timeout: 300000, polling: 200});
  const start = await state();
  const t0 = Date.now();
  await new Promise((r) => setTimeout(r, seconds * 1000));
  const end = await state();
  const wall = (Date.now() - t0) / 1000;
  const frames = end.frames - start.frames;
  console.log(`web_page_fps ${(frames / wall).toFixed(1)} frame_ms ${(wall / frames * 1000).toFixed(2)} ` +
              `frames ${frames} size ${end.screen[0]}x${end.screen[1]} screen ${screen[0]}${query ? ' ' + query : ''}`);
} catch (e) {
  console.error(`page_bench: ${e && e.stack || e}`);
  code = 1;
} finally {
  await browser.close();
  server.close();
  fs.rmSync(profile, {recursive: true, force: true});
}
process.exit(code);
