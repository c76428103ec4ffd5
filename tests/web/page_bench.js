// The page's ticks per second at one lattice, for scripts/bench-web.sh:
// opens URL in headless chromium (SwiftShader's WebGL), waits for the first
// tick (the studio forms its verdict first, on the page's one thread),
// waits WARM seconds more and counts the ticks over WINDOW seconds. Prints
// one line: "TICKS_PER_SECOND FIRST_TICK_S HEAP_MIB", or "nan" and the
// page's status when no tick came or the page stopped.
//
// Usage: node page_bench.js URL WARM WINDOW
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');

const [url, warm, window] = process.argv.slice(2);
const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));

async function main() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'quivel-bench-chromium-'));
  const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-first-run',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
                '--disable-backgrounding-occluded-windows', '--window-size=1280,1024',
                `--user-data-dir=${profile}`];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({executablePath: process.env.QUIVEL_CHROMIUM || '/usr/bin/chromium',
                                          headless: true, args, defaultViewport: null, protocolTimeout: 600000});
  try {
    const page = await browser.newPage();
    const errors = [];
    page.on('pageerror', error => errors.push(error.message));
    const opened = Date.now();
    await page.goto(url);
    const stateOf = () => page.evaluate(() => ({ticks: quivelPage.tickTimes.length, exit: quivelPage.exitStatus,
                                                status: document.getElementById('status').textContent}));
    for (;;) {
      const state = await stateOf();
      if (state.ticks > 0) break;
      if (state.exit !== null || errors.length || Date.now() - opened > 600000) {
        console.log(`nan ${errors.join('; ') || state.status}`);
        return;
      }
      await sleep(200);
    }
    const firstTick = (Date.now() - opened) / 1000;
    await sleep(Number(warm) * 1000);
    const from = await page.evaluate(() => performance.now());
    await sleep(Number(window) * 1000);
    const result = await page.evaluate(from => {
      const inside = quivelPage.tickTimes.filter(t => t >= from);
      const rate = inside.length > 1 ? (inside.length - 1) / ((inside[inside.length - 1] - inside[0]) / 1000) : 0;
      const heap = quivelPage.module && quivelPage.module.HEAP8 ? quivelPage.module.HEAP8.length / 1048576 : NaN;
      return {rate, heap, exit: quivelPage.exitStatus};
    }, from);
    if (result.exit !== null || errors.length) {
      console.log(`nan ${errors.join('; ') || 'the page ended'}`);
      return;
    }
    console.log(`${result.rate.toFixed(2)} ${firstTick.toFixed(1)} ${Math.round(result.heap)}`);
  } finally {
    await browser.close();
    fs.rmSync(profile, {recursive: true, force: true});
  }
}
main().catch(error => { console.log('nan ' + error.message); });
