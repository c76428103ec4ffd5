// quivel's page in Debian's chromium, headless, with SwiftShader's WebGL:
// the start-up log, the ball, the keys, the push buttons and the drag, the
// pace, the start time, full screen, a lost WebGL context, a restart, a
// phone's screen, a bad quivel.cfg, Escape, rand(), the pictures beside the
// native build's, and the server's and the page's words for a newcomer.
//
// Usage: node web_test.js BASE_URL WORK_DIR ROOT
//   BASE_URL   where build-web/ is served (scripts/serve-web.py);
//              BASE_URL/bad-config/ holds the same page with a quivel.cfg
//              that cannot make a lattice, BASE_URL/big-ball/ one with
//              NZ = NXY = 200 and BASE_URL/huge-ball/ one with 501
//   WORK_DIR   holds native-start.png and native-springs.png
//              (native_shots.sh), glibc-rand.json (the native rand() for
//              some seeds) and pack.err (what the data packager said); the
//              page's pictures are written beside them
//   ROOT       the checkout, with build-web/ and run.sh
//
// Keys go in through the DevTools protocol's Input.dispatchKeyEvent with
// Windows virtual key codes: the keypad's digits are 96 + n with NumLock on;
// with NumLock off a keypad key reports the arrow or paging key it doubles
// as, which the page must still take as the keypad's.
'use strict';
const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');
const pic = require('./picture');

const [baseUrl, shotsDir, root] = process.argv.slice(2);
const WIDTH = 800, HEIGHT = 600;
const WAIT = 30000;  // ms: the bound of every wait for the page to react

// Measured gaps between the page and the native build under Xvfb on this
// machine (outline 0.0017, surface mean 0.82 and p99 2, springs 0.0014 at
// most), with room for another machine's rounding. What still differs is
// listed in docs/web.md.
const TOLERANCE = {
  outlineStray: 0.005,  // share of either ball outline more than 1 px from the other's
  surfaceMean: 2,       // mean largest-channel gap inside the surface, levels of 255
  surfaceP99: 6,        // 99th percentile of that gap
  springStray: 0.005,   // share of either picture's spring pixels more than 1 px from the other's
};

let passed = 0, failed = 0;
const results = [];
async function check(name, body) {
  const started = Date.now();
  try {
    const detail = await body();
    passed++;
    console.log(`ok   ${name}${detail ? ' (' + detail + ')' : ''} [${((Date.now() - started) / 1000).toFixed(1)} s]`);
  } catch (error) {
    failed++;
    console.log(`FAIL ${name}: ${error.message}`);
  }
  results.push(name);
}
function expect(condition, message) {
  if (!condition) throw new Error(message);
}
const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));
async function waitFor(what, predicate, bound = WAIT, step = 100) {
  const deadline = Date.now() + bound;
  for (;;) {
    const value = await predicate();
    if (value) return value;
    if (Date.now() > deadline) throw new Error('timed out waiting for ' + what);
    await sleep(step);
  }
}

// Windows virtual key codes, DOM codes and keys of the keys the tests press.
const KEYS = {
  kp8: {windowsVirtualKeyCode: 104, code: 'Numpad8', key: '8', location: 3},
  kp5: {windowsVirtualKeyCode: 101, code: 'Numpad5', key: '5', location: 3},
  kp0: {windowsVirtualKeyCode: 96, code: 'Numpad0', key: '0', location: 3},
  kp2NumLockOff: {windowsVirtualKeyCode: 40, code: 'Numpad2', key: 'ArrowDown', location: 3},
  arrowLeft: {windowsVirtualKeyCode: 37, code: 'ArrowLeft', key: 'ArrowLeft'},
  ctrlC: {windowsVirtualKeyCode: 67, code: 'KeyC', key: 'c', modifiers: 2},
  digit3: {windowsVirtualKeyCode: 51, code: 'Digit3', key: '3'},
  digit4: {windowsVirtualKeyCode: 52, code: 'Digit4', key: '4'},
  digit5: {windowsVirtualKeyCode: 53, code: 'Digit5', key: '5'},
  digit6: {windowsVirtualKeyCode: 54, code: 'Digit6', key: '6'},
  tab: {windowsVirtualKeyCode: 9, code: 'Tab', key: 'Tab'},
  f1: {windowsVirtualKeyCode: 112, code: 'F1', key: 'F1'},
  escape: {windowsVirtualKeyCode: 27, code: 'Escape', key: 'Escape'},
};

// quivel's start-up log, from the banner to the ball, as a regular expression.
const STARTUP_LOG = [
  /quivel 0\.15[^\n]*\n[^\n]+\n[^\n]+\n\n/,  // the banner: three lines, then an empty one
  /seed = \d+\n/, /Reading quivel\.cfg\.\.\.\n/,
  /NZ = 10\nNXY = 10\nFORCEDAMP = 100\.000000\n/, /KS = 0\.150000\nKD = 0\.180000\n/,
  /MAXLENGTHFACTOR = 4\.000000\nstretchedToMaxMode = 2\n/, /DRAG = 0\.950000\n\n/,
  /Skybox init\.\.\.finished\n/, /light 16385 init\.\.\.finished\n/, /explosion\.obj init\.\.\.finished\n/,
  /light 16384 init\.\.\.finished\n/, /explosion\.obj init\.\.\.finished\n/, /Sphere init\.\.\.finished\n/,
].map(r => r.source).join('');
// The studio reads quivel.cfg itself before the shell starts and hands the
// scene the ball its verdict was formed on: its start-up log has no reading
// and no build line of the scene's, and ends with the verdict.
const STUDIO_STARTUP_LOG = [
  /quivel 0\.15[^\n]*\n[^\n]+\n[^\n]+\n\n/, /seed = \d+\n/,
  /Skybox init\.\.\.finished\n/, /light 16385 init\.\.\.finished\n/, /explosion\.obj init\.\.\.finished\n/,
  /light 16384 init\.\.\.finished\n/, /explosion\.obj init\.\.\.finished\n/,
].map(r => r.source).join('');

class QuivelPage {
  constructor(page, cdp, errors) {
    this.page = page;
    this.cdp = cdp;
    this.errors = errors;  // uncaught errors in the page, as they came
  }

  // `viewport` (puppeteer's form) is set before the page loads.
  static async open(browser, url, viewport) {
    const page = await browser.newPage();
    const errors = [];
    page.on('pageerror', error => {
      errors.push(error.message);
      console.log('  page error: ' + error.message);
    });
    if (viewport) await page.setViewport(viewport);
    const cdp = await page.createCDPSession();
    await page.goto(url);
    return new QuivelPage(page, cdp, errors);
  }

  state() {
    return this.page.evaluate(() => ({
      log: document.getElementById('log').textContent,
      status: document.getElementById('status').textContent,
      ticks: quivelPage.tickTimes.length,
      firstFrameMs: quivelPage.firstFrameMs,
      exitStatus: quivelPage.exitStatus,
    }));
  }

  tickTimes() {
    return this.page.evaluate(() => quivelPage.tickTimes.slice());
  }

  async key(name, type) {
    const k = KEYS[name];
    await this.cdp.send('Input.dispatchKeyEvent', {type, nativeVirtualKeyCode: k.windowsVirtualKeyCode, ...k});
  }

  async tap(name, hold = 60) {
    await this.key(name, 'rawKeyDown');
    await sleep(hold);
    await this.key(name, 'keyUp');
  }

  // Holds the mouse's left button down on the element `selector` for `hold` ms.
  async holdButton(selector, hold) {
    const button = await this.page.$(selector);
    await button.scrollIntoView();  // the instruments make the page taller than the window
    const box = await button.boundingBox();
    await this.page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await this.page.mouse.down();
    await sleep(hold);
    await this.page.mouse.up();
  }

  // Puts a finger on the element `selector` for `hold` ms.
  async touchButton(selector, hold) {
    const box = await (await this.page.$(selector)).boundingBox();
    const point = {x: box.x + box.width / 2, y: box.y + box.height / 2};
    await this.cdp.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: [point]});
    await sleep(hold);
    await this.cdp.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
  }

  canvasBox() {
    return this.page.evaluate(() => {
      const canvas = document.getElementById('canvas');
      const r = canvas.getBoundingClientRect();
      return {x: r.left, y: r.top, w: r.width, h: r.height, width: canvas.width, height: canvas.height,
              ratio: devicePixelRatio};
    });
  }

  // The canvas as the browser composites it.
  async screenshot(save) {
    const canvas = await this.page.$('canvas');
    const png = await canvas.screenshot({type: 'png'});
    if (save) fs.writeFileSync(save, png);
    return pic.decodePng(png);
  }

  // A screenshot taken once two in a row, 0.3 s apart, agree.
  async settled() {
    let previous = await this.screenshot();
    return waitFor('the picture to settle', async () => {
      await sleep(300);
      const current = await this.screenshot();
      const same = current.rgb.equals(previous.rgb);
      previous = current;
      return same ? current : null;
    });
  }

  // Holds `name` down for `hold` ms, again and again, until a screenshot
  // taken after a release satisfies predicate; returns that screenshot.
  async pulseUntil(name, what, predicate, hold) {
    return this.repeatUntil(() => this.tap(name, hold), what, predicate);
  }

  // Runs `action` again and again until a screenshot taken after it
  // satisfies predicate; returns that screenshot.
  async repeatUntil(action, what, predicate) {
    return waitFor(what, async () => {
      await action();
      await sleep(100);
      const shot = await this.screenshot();
      return predicate(shot) ? shot : null;
    }, WAIT, 0);
  }
}

function differing(a, b) {
  let n = 0;
  for (let i = 0; i < a.rgb.length; i += 3) {
    if (a.rgb[i] !== b.rgb[i] || a.rgb[i + 1] !== b.rgb[i + 1] || a.rgb[i + 2] !== b.rgb[i + 2]) n++;
  }
  return n;
}

// Ticks per second in every window of `seconds` that starts at a tick from
// `from` on and ends before the last tick.
function tickRates(times, from, seconds = 10) {
  const rates = [];
  let end = 0;
  for (let start = 0; start < times.length; start++) {
    if (times[start] < from) continue;
    while (end < times.length && times[end] <= times[start] + 1000 * seconds) end++;
    if (end === times.length) break;
    rates.push((end - start - 1) / seconds);  // the ticks of the window after this one
  }
  return rates;
}

// The rates of tickRates as "N windows, LOW to HIGH per second".
function rateSpan(rates) {
  return `${rates.length} windows, ${Math.min(...rates)} to ${Math.max(...rates)} per second`;
}

// QUIVEL_WEB_MEASURE=1 (test-web.sh --measure): the pace is measured over
// 20 s windows as well, and ?bare's beside it, for the figures in
// docs/web.md; the checks stay the same.
const MEASURE = process.env.QUIVEL_WEB_MEASURE === '1';
const PACE_MS = MEASURE ? 21500 : 11500;

async function main() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'quivel-chromium-'));
  const args = [
    '--use-angle=swiftshader', '--enable-unsafe-swiftshader',  // WebGL on the CPU, no GPU needed
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--no-first-run', '--disable-quic', `--user-data-dir=${profile}`,
    // Animation frames keep their 60 Hz pace in a page the window manager never shows.
    '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
    '--disable-backgrounding-occluded-windows',
    // A screen larger than the canvas, so that full screen has to scale it.
    '--screen-info={1280x1024}', '--window-size=1280,1024',
  ];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');  // chromium's sandbox refuses root
  const launch = extra => puppeteer.launch({
    executablePath: process.env.QUIVEL_CHROMIUM || '/usr/bin/chromium',
    headless: true, args: [...args, ...extra], defaultViewport: null, protocolTimeout: 120000,
  });
  try {
    const browser = await launch([]);
    try {
      await runChecks(browser);
    } finally {
      await browser.close();
    }
    // A second browser, with WebGL switched off.
    const plain = await launch(['--disable-3d-apis']);
    try {
      await check('without WebGL the page says that quivel needs it, before quivel starts, with no page error', async () => {
        const q = await QuivelPage.open(plain, baseUrl + '/index.html');
        const said = await waitFor('the page to give up', async () => {
          const {status} = await q.state();
          return /needs WebGL/.test(status) ? status : null;
        });
        await sleep(500);
        const started = await q.page.evaluate(() => quivelPage.module !== null);
        expect(!started, 'a run of quivel started');
        expect(q.errors.length === 0, 'page errors: ' + q.errors.join('; '));
        return said;
      });
    } finally {
      await plain.close();
    }
    await newcomerChecks();
  } finally {
    fs.rmSync(profile, {recursive: true, force: true});
  }
}

// What a newcomer meets outside the page: the server, ./run.sh --web with
// its port taken, and the build's output.
async function newcomerChecks() {
  await check('the server serves the page\'s files and nothing else of the build folder', async () => {
    const codes = {};
    for (const name of ['', 'index.html', 'quivel.wasm', 'CMakeCache.txt', 'compile_commands.json', 'sizes.md',
                        'app/', '../run.sh']) {
      codes[name || '/'] = (await fetch(baseUrl + '/' + name)).status;
    }
    const served = Object.keys(codes).filter(name => codes[name] === 200).join(' ');
    expect(served === '/ index.html quivel.wasm', 'served: ' + JSON.stringify(codes));
    return 'served: ' + served;
  });

  await check('./run.sh --web with its port taken says so in one line, naming QUIVEL_WEB_PORT, status 1', async () => {
    const port = new URL(baseUrl).port;  // the test's own server holds it
    const run = childProcess.spawnSync(path.join(root, 'run.sh'), ['--web'], {
      cwd: root, env: {...process.env, QUIVEL_WEB_PORT: port}, encoding: 'utf8', timeout: 180000,
    });
    const said = run.stderr.trim().split('\n');
    expect(run.status === 1, `status ${run.status}; stderr:\n${run.stderr}`);
    expect(said.length === 1 && /QUIVEL_WEB_PORT/.test(said[0]) && said[0].includes(port), 'stderr:\n' + run.stderr);
    return said[0];
  });

  // 200 KB before the grab: taking hold of the ball (the picking, the grab's
  // recording, its drawing) and the setting's link cost the page 8.7 KB,
  // and the page's work merged beside it 4.5 KB more; the openers and
  // readers answering in one error style (Result) 0.55 KB more. The page's
  // verdict steps on its one thread and leaves the tools' threaded step out.
  await check('the page with the studio and uPlot loads under 215 KB gzipped', async () => {
    const table = fs.readFileSync(path.join(root, 'build-web', 'sizes.md'), 'utf8');
    const row = /^\| the page, with the studio: total \| ([\d ]+) \| ([\d ]+) \|$/m.exec(table);
    expect(row, 'no total in sizes.md:\n' + table);
    const gzipped = Number(row[2].replace(/ /g, ''));
    expect(gzipped < 215000, `${gzipped} bytes gzipped`);
    return `${row[2]} bytes gzipped, ${row[1]} bytes`;
  });

  await check('the data packager gives no false alarm', async () => {
    const said = fs.readFileSync(path.join(shotsDir, 'pack.err'), 'utf8');
    expect(said === '', 'it said:\n' + said);
  });
}

// A browser starts its GPU process, SwiftShader here, at the first WebGL
// context it is asked for: over a second on this machine, paid once per
// browser, before any page's code can draw. A blank page pays it first, so
// that the start-up figure is the page's own, as in a browser that is
// already running; the cost is printed beside it.
async function warmUp(browser) {
  const page = await browser.newPage();
  const ms = await page.evaluate(() => {
    const started = performance.now();
    const gl = document.createElement('canvas').getContext('webgl');
    gl.clear(gl.COLOR_BUFFER_BIT);
    gl.finish();
    return performance.now() - started;
  });
  await page.close();
  return ms;
}

async function runChecks(browser) {
  const warmUpMs = await warmUp(browser);
  // The page as a user opens it: the studio, its instruments beside the picture.
  const q = await QuivelPage.open(browser, baseUrl + '/index.html');
  let first = null;

  await check('start-up log in order, ending with the verdict; first frame shows the ball', async () => {
    await waitFor('the first tick', async () => (await q.state()).ticks >= 1);
    first = await q.screenshot();
    const {log} = await q.state();
    const verdict = /quivel\.cfg: stable \(stiffness ratio 0\.\d+, damping ratio 0\.\d+\)\n/;
    const pattern = new RegExp('^' + STUDIO_STARTUP_LOG + verdict.source + '$');
    expect(pattern.test(log), 'start-up log out of order:\n' + log);
    const ball = pic.ballPixels(first);
    expect(ball.size > 2000, `the first frame shows ${ball.size} ball pixels`);
    const [r, g, b] = first.pixel(WIDTH / 2, HEIGHT / 2 - 60);  // on the ball, above its open pole
    expect(r > 60 && r > g && g > b, `the middle of the first frame is not the lit ball: ${[r, g, b]}`);
    return `${ball.size} ball pixels`;
  });

  await check('first frame within 1.5 s of the page load', async () => {
    const {firstFrameMs} = await q.state();
    expect(firstFrameMs !== null && firstFrameMs <= 1500, `first frame after ${firstFrameMs} ms`);
    return `${Math.round(firstFrameMs)} ms; the browser's first WebGL context took ${Math.round(warmUpMs)} ms before`;
  });

  await check('the loading indicator counted every byte of the script, the wasm and the data', async () => {
    const {loaded, total, hidden} = await q.page.evaluate(() => ({
      loaded: quivelPage.loadedBytes, total: quivelPage.totalBytes, hidden: document.getElementById('loading').hidden}));
    const onDisk = ['uPlot.iife.min.js', 'uPlot.min.css', 'studio-page.js', 'quivel-studio.js', 'quivel-studio.wasm',
                    'quivel-data.js', 'quivel.data']
        .reduce((sum, name) => sum + fs.statSync(path.join(root, 'build-web', name)).size, 0);
    expect(loaded === onDisk && total === onDisk, `counted ${loaded} of ${total}; the files hold ${onDisk}`);
    expect(hidden, 'the indicator still shows after the first frame');
    return `${loaded} bytes`;
  });

  // The start view and the springs view by kind (4: the box for the
  // surface, 5: the box off, 3: the springs on) before anything pushes the
  // ball, as native_shots.sh photographs them.
  await sleep(1000);
  const start = await q.settled();
  fs.writeFileSync(path.join(shotsDir, 'web-start.png'), await (await q.page.$('canvas')).screenshot({type: 'png'}));

  let paceTicks = 0;
  await check('ticks per second over every 10 s window, the instruments on: 19.6 +- 0.3', async () => {
    const from = (await q.tickTimes()).slice(-1)[0];
    await sleep(PACE_MS);
    const times = await q.tickTimes();
    paceTicks = times.filter(t => t >= from).length;
    const rates = tickRates(times, from);
    expect(rates.length > 0, 'no 10 s window measured');
    const low = Math.min(...rates), high = Math.max(...rates);
    expect(low >= 19.3 && high <= 19.9, `rates from ${low} to ${high} per second`);
    return rateSpan(rates) + (MEASURE ? `; over 20 s: ${rateSpan(tickRates(times, from, 20))}` : '');
  });

  // Each drawn frame's share, from the figures' sums in the wasm to the
  // page's layout of the new text (performance.now() counts in steps of
  // 0.1 ms here); the browser's animation frames come three times as often.
  await check('the instruments cost a drawn frame under 1 ms on average: figures, lines, chart and controls', async () => {
    const costs = await q.page.evaluate(n => quivelStudio.costs.slice(-n), paceTicks);
    expect(costs.length >= 200, `${costs.length} frames measured`);
    const sorted = costs.slice().sort((a, b) => a - b);
    const mean = costs.reduce((a, b) => a + b, 0) / costs.length;
    const p95 = sorted[Math.floor(0.95 * (sorted.length - 1))];
    const figures = `mean ${mean.toFixed(3)} ms, median ${sorted[sorted.length >> 1].toFixed(3)}, ` +
        `95th percentile ${p95.toFixed(3)}, largest ${sorted[sorted.length - 1].toFixed(3)} over ${costs.length} drawn frames`;
    expect(mean < 1, figures);
    return figures;
  });

  for (const k of ['digit4', 'digit5', 'digit3']) {
    await q.tap(k);
    await sleep(200);
  }
  const springs = await q.settled();
  fs.writeFileSync(path.join(shotsDir, 'web-springs.png'), await (await q.page.$('canvas')).screenshot({type: 'png'}));
  for (const k of ['digit3', 'digit5', 'digit4']) {
    await q.tap(k);
    await sleep(200);
  }

  await check('same start view as the native build: outline and surface', async () => {
    const native = pic.decodePng(fs.readFileSync(path.join(shotsDir, 'native-start.png')));
    const a = pic.ballPixels(native), b = pic.ballPixels(start);
    const strayNative = pic.strayShare(a, b, WIDTH, 1), strayWeb = pic.strayShare(b, a, WIDTH, 1);
    const gap = pic.surfaceGap(native, start, pic.intersect(a, b), 3);
    const figures = `outline stray ${strayNative.toFixed(4)} / ${strayWeb.toFixed(4)}, surface gap mean ` +
        `${gap.mean.toFixed(2)}, p99 ${gap.p99} over ${gap.pixels} px`;
    expect(a.size > 2000 && b.size > 2000, `ball pixels: native ${a.size}, page ${b.size}`);
    expect(strayNative <= TOLERANCE.outlineStray && strayWeb <= TOLERANCE.outlineStray, figures);
    expect(gap.mean <= TOLERANCE.surfaceMean && gap.p99 <= TOLERANCE.surfaceP99, figures);
    return figures;
  });

  await check('same springs view as the native build: line pixels', async () => {
    const native = pic.decodePng(fs.readFileSync(path.join(shotsDir, 'native-springs.png')));
    // Only around the ball: the two star fields differ, and a star now and
    // then takes a spring's colour.
    const box = pic.boundingBox(pic.ballPixels(pic.decodePng(fs.readFileSync(path.join(shotsDir, 'native-start.png')))), WIDTH, 12);
    const a = pic.within(pic.springPixels(native), box, WIDTH), b = pic.within(pic.springPixels(springs), box, WIDTH);
    const strayNative = pic.strayShare(a, b, WIDTH, 1), strayWeb = pic.strayShare(b, a, WIDTH, 1);
    const figures = `line pixels native ${a.size}, page ${b.size}; stray ${strayNative.toFixed(4)} / ${strayWeb.toFixed(4)}`;
    expect(a.size > 3000 && b.size > 3000, figures);
    expect(strayNative <= TOLERANCE.springStray && strayWeb <= TOLERANCE.springStray, figures);
    return figures;
  });

  await check('key 3 shows the springs, a second 3 hides them', async () => {
    const before = await q.settled();
    await q.tap('digit3');
    const shown = await waitFor('the springs', async () => {
      const s = await q.screenshot();
      return differing(before, s) > 2000 ? s : null;
    });
    await q.tap('digit3');
    const hidden = await waitFor('the springs to go', async () => {
      const s = await q.screenshot();
      return differing(before, s) < 200 ? s : null;
    });
    return `${differing(before, shown)} pixels changed, ${differing(before, hidden)} after the second 3`;
  });

  await check('key 4 swaps the surface for the box, and back', async () => {
    await q.tap('digit4');
    const box = await waitFor('the box', async () => {
      const s = await q.screenshot();
      return pic.ballPixels(s).size < 20 && pic.countColour(s, [51, 76, 51], 10) > 200 ? s : null;
    });
    await q.tap('digit4');
    await waitFor('the surface again', async () => pic.ballPixels(await q.screenshot()).size > 2000);
    return `${pic.countColour(box, [51, 76, 51], 10)} box-coloured pixels`;
  });

  await check('keypad 8 held (NumLock on, key code 104) moves the ball up', async () => {
    const before = pic.centroid(pic.ballPixels(await q.settled()), WIDTH);
    const after = await q.pulseUntil('kp8', 'the ball to rise',
        s => before.y - pic.centroid(pic.ballPixels(s), WIDTH).y > 4, 500);
    return `centroid y ${before.y.toFixed(1)} -> ${pic.centroid(pic.ballPixels(after), WIDTH).y.toFixed(1)}`;
  });

  await check('keypad 2 held with NumLock off (key code 40, code Numpad2) moves the ball down', async () => {
    const before = pic.centroid(pic.ballPixels(await q.screenshot()), WIDTH);
    const after = await q.pulseUntil('kp2NumLockOff', 'the ball to sink',
        s => pic.centroid(pic.ballPixels(s), WIDTH).y - before.y > 4, 500);
    return `centroid y ${before.y.toFixed(1)} -> ${pic.centroid(pic.ballPixels(after), WIDTH).y.toFixed(1)}`;
  });

  await check('the push button "right", held with the mouse, moves the ball right', async () => {
    const before = pic.centroid(pic.ballPixels(await q.screenshot()), WIDTH);
    const after = await q.repeatUntil(() => q.holdButton('#push-right', 500), 'the ball to move right',
        s => pic.centroid(pic.ballPixels(s), WIDTH).x - before.x > 4);
    return `centroid x ${before.x.toFixed(1)} -> ${pic.centroid(pic.ballPixels(after), WIDTH).x.toFixed(1)}`;
  });

  await check('the left arrow (a laptop\'s key for keypad 4) moves the ball left', async () => {
    const before = pic.centroid(pic.ballPixels(await q.screenshot()), WIDTH);
    const after = await q.pulseUntil('arrowLeft', 'the ball to move left',
        s => before.x - pic.centroid(pic.ballPixels(s), WIDTH).x > 4, 500);
    return `centroid x ${before.x.toFixed(1)} -> ${pic.centroid(pic.ballPixels(after), WIDTH).x.toFixed(1)}`;
  });

  await check('keys reach quivel only from the picture; Ctrl+C is left to the browser there and in the log', async () => {
    await q.page.evaluate(() => {
      window.keysSeen = [];
      window.addEventListener('keydown', e => keysSeen.push(`${e.target.id} ${e.key} ${e.defaultPrevented}`));
      document.getElementById('log').focus();
    });
    const springs = async () => pic.springPixels(await q.screenshot()).size;
    const before = await springs();
    await q.tap('digit3');
    await q.tap('ctrlC');
    await sleep(600);
    const fromLog = await springs();
    await q.page.evaluate(() => document.getElementById('canvas').focus());
    await q.tap('ctrlC');
    await sleep(300);
    const seen = await q.page.evaluate(() => keysSeen.slice());
    expect(fromLog < before + 1000, `key 3 in the log panel showed the springs (${before} -> ${fromLog} spring pixels)`);
    expect(seen.join(', ') === 'log 3 false, log c false, canvas c false', 'keydowns seen: ' + seen.join(', '));
    return seen.join(', ');
  });

  await check('Tab and Shift+Tab leave the picture, and hand quivel nothing', async () => {
    const focused = () => q.page.evaluate(() => document.activeElement && (document.activeElement.id || document.activeElement.tagName));
    const said = [];
    for (const shift of [false, true]) {
      await q.page.focus('#canvas');
      if (shift) await q.page.keyboard.down('Shift');
      await q.page.keyboard.press('Tab');
      if (shift) await q.page.keyboard.up('Shift');
      await sleep(300);
      const now = await focused();
      expect(now !== 'canvas', `${shift ? 'Shift+' : ''}Tab left the focus on the picture`);
      said.push(`${shift ? 'Shift+' : ''}Tab -> ${now}`);
    }
    const steered = await q.page.evaluate(() => quivelPage.module._quivel_web_steered(quivelPage.module.quivelShell || 0));
    expect(steered === 0, 'Tab handed the keys to the camera');
    await q.page.focus('#canvas');
    return said.join(', ');
  });

  await check('the button "Steer the camera", then keypad 5 flies the camera towards the ball, keypad 0 away', async () => {
    const before = await q.screenshot();
    const area = pic.ballPixels(before).size;
    await q.page.click('#steer');  // control passes to the camera, as on quivel's Tab
    const near = await q.pulseUntil('kp5', 'the ball to grow', s => pic.ballPixels(s).size > 1.2 * area, 150);
    expect(differing(before, near) > 1000, 'flying changed too little of the picture');
    const nearArea = pic.ballPixels(near).size;
    const far = await q.pulseUntil('kp0', 'the ball to shrink', s => pic.ballPixels(s).size < 0.9 * nearArea, 150);
    const heading = await q.page.evaluate(() => document.getElementById('steered').textContent);
    expect(heading === 'Fly the camera', `the controls say "${heading}"`);
    return `ball pixels ${area} -> ${nearArea} -> ${pic.ballPixels(far).size}`;
  });

  await check('a drag beside the ball turns the camera, and takes no pointer lock', async () => {
    const canvas = await q.canvasBox();
    const shot = await q.screenshot();
    const ball = pic.ballPixels(shot);
    const start = pic.centroid(ball, WIDTH).x;
    // Beside the ball: 60 pixels left of its leftmost lit pixel, at its middle's height.
    const box = pic.boundingBox(ball, WIDTH, 0);
    let x = Math.max(5, box.x0 - 60);
    const y = Math.round(pic.centroid(ball, WIDTH).y);
    await q.page.mouse.move(canvas.x + x, canvas.y + y);
    await q.page.mouse.down();
    const after = await waitFor('the ball to slide left', async () => {
      x += 16;
      await q.page.mouse.move(canvas.x + x, canvas.y + y);
      await sleep(120);
      const shot = await q.screenshot();
      const ball = pic.ballPixels(shot);
      return ball.size && start - pic.centroid(ball, WIDTH).x > 40 ? shot : null;
    });
    await q.page.mouse.up();
    await sleep(200);
    const locked = await q.page.evaluate(() => document.pointerLockElement !== null);
    expect(!locked, 'the drag took the pointer lock');
    return `centroid x ${start.toFixed(1)} -> ${pic.centroid(pic.ballPixels(after), WIDTH).x.toFixed(1)}`;
  });

  await check('F1 tapped quicker than a frame shows the picture centred in full screen; a second leaves it', async () => {
    const ticks = (await q.state()).ticks;
    await q.tap('f1', 0);
    await waitFor('full screen', () => q.page.evaluate(() => document.fullscreenElement !== null));
    await waitFor('ticks in full screen', async () => (await q.state()).ticks > ticks + 5);
    const screen = await q.page.evaluate(() => ({w: window.innerWidth, h: window.innerHeight}));
    const c = await waitFor('the canvas to draw at its shown size', async () => {
      const box = await q.canvasBox();
      return box.width === Math.round(box.w * box.ratio) && box.w > WIDTH ? box : null;
    });
    const figures = `shown ${c.w} x ${c.h} at (${c.x}, ${c.y}) on ${screen.w} x ${screen.h}, drawn ${c.width} x ${c.height}`;
    expect(Math.abs(c.x - (screen.w - c.w) / 2) <= 1 && Math.abs(c.y - (screen.h - c.h) / 2) <= 1, 'not centred: ' + figures);
    expect(Math.abs(c.w / c.h - 4 / 3) < 0.01 && (c.w === screen.w || c.h === screen.h), 'not 4:3 or not filling: ' + figures);
    await q.tap('f1', 0);
    await waitFor('the window again', () => q.page.evaluate(() => !document.fullscreenElement));
    await waitFor('the canvas at 800 x 600 again', async () => (await q.canvasBox()).width === WIDTH);
    return figures;
  });

  await check('a click beside the ball takes the pointer, and the mouse turns the camera', async () => {
    const canvas = await (await q.page.$('canvas')).boundingBox();
    await q.page.mouse.move(canvas.x + 60, canvas.y + 300);
    await q.page.mouse.click(canvas.x + 60, canvas.y + 300);
    await waitFor('the pointer lock', () => q.page.evaluate(() => document.pointerLockElement === document.getElementById('canvas')));
    // Leaving full screen just before resized the canvas, which is blank
    // until the next tick draws it: a start taken from a blank picture has
    // no centroid, and nothing after it could compare as moved.
    const start = await waitFor('the ball on the picture', async () => {
      const ball = pic.ballPixels(await q.screenshot());
      return ball.size ? pic.centroid(ball, WIDTH).x : null;
    });
    // What reached the canvas, so that a failure says where the motion went.
    await q.page.evaluate(() => {
      const seen = window.lockedMotion = {events: 0, x: 0};
      document.getElementById('canvas').addEventListener('mousemove', event => {
        seen.events += 1;
        seen.x += event.movementX;
      });
    });
    // The camera has the controls (Tab above): moving right turns it right,
    // so the ball slides left.
    let x = 400;
    const after = await waitFor('the ball to slide left', async () => {
      x += 24;
      await q.page.mouse.move(canvas.x + x, canvas.y + 300);
      await sleep(120);
      const shot = await q.screenshot();
      const ball = pic.ballPixels(shot);
      return ball.size && start - pic.centroid(ball, WIDTH).x > 40 ? shot : null;
    }, 15000).catch(async error => {
      const seen = await q.page.evaluate(() => ({
        locked: document.pointerLockElement === document.getElementById('canvas'),
        steered: quivelPage.module._quivel_web_steered(quivelPage.module.quivelShell || 0),
        motion: window.lockedMotion,
      }));
      const now = pic.centroid(pic.ballPixels(await q.screenshot()), WIDTH).x;
      throw new Error(`${error.message} (centroid x ${start.toFixed(1)} -> ${now.toFixed(1)}; ` +
                      `locked ${seen.locked}, steered ${seen.steered}, ` +
                      `${seen.motion.events} moves of ${seen.motion.x} pixels in all; ` +
                      `"${(await q.state()).status}")`);
    });
    return `centroid x ${start.toFixed(1)} -> ${pic.centroid(pic.ballPixels(after), WIDTH).x.toFixed(1)}`;
  });

  await check('the page\'s rand() draws the native C library\'s sequence for the same seed', async () => {
    const native = JSON.parse(fs.readFileSync(path.join(shotsDir, 'glibc-rand.json'), 'utf8'));
    const drawn = await q.page.evaluate(native => {
      const m = quivelPage.module, out = {};
      for (const seed of Object.keys(native)) {
        m._srand(Number(seed));
        out[seed] = native[seed].map(() => m._rand());
      }
      return out;
    }, native);
    for (const seed of Object.keys(native)) {
      const at = native[seed].findIndex((value, i) => value !== drawn[seed][i]);
      expect(at < 0, `seed ${seed}: value ${at} is ${drawn[seed][at]}, natively ${native[seed][at]}`);
    }
    return `${Object.keys(native).length} seeds, ${native[Object.keys(native)[0]].length} values each`;
  });

  await check('Escape releases the pointer, the next Escape ends the main loop, and the page says so', async () => {
    // The browser keeps an Escape that ends a pointer lock for itself.
    await q.tap('escape');
    await waitFor('the pointer lock to end', () => q.page.evaluate(() => document.pointerLockElement === null));
    await sleep(300);
    expect((await q.state()).exitStatus === null, 'the Escape that released the pointer also ended quivel');
    await q.tap('escape');
    await waitFor('the end', async () => (await q.state()).exitStatus !== null);
    const ended = await q.state();
    await sleep(500);
    const later = await q.state();
    expect(ended.exitStatus === 0, `status ${ended.exitStatus}`);
    expect(/ended with status 0/.test(later.status), `the page says "${later.status}"`);
    expect(later.ticks === ended.ticks, `${later.ticks - ended.ticks} ticks after the end`);
    return later.status;
  });

  await check('after Escape the restart button starts quivel again, without a reload', async () => {
    await q.page.click('#restart');
    await waitFor('ticks of the new run', async () => (await q.state()).ticks >= 5);
    const {log, exitStatus} = await q.state();
    const shot = await q.screenshot();
    const run = await q.page.evaluate(() => quivelPage.run);
    expect(run === 2 && exitStatus === null, `run ${run}, status ${exitStatus}`);
    expect(/^quivel 0\.15 /.test(log), 'the new run\'s log begins:\n' + log.slice(0, 80));
    expect(pic.ballPixels(shot).size > 2000, `the new run shows ${pic.ballPixels(shot).size} ball pixels`);
    return `run ${run}`;
  });

  await check('a lost WebGL context pauses quivel and says so; its restoring starts quivel again', async () => {
    await q.page.evaluate(() => {
      window.loseContext = quivelPage.module.canvas.getContext('webgl').getExtension('WEBGL_lose_context');
      loseContext.loseContext();
    });
    const lost = await waitFor('the page to say so', async () => {
      const {status} = await q.state();
      return /context was lost/.test(status) ? status : null;
    });
    const ticks = (await q.state()).ticks;
    await sleep(500);
    const paused = (await q.state()).ticks;
    const button = await q.page.evaluate(() => !document.getElementById('restart').hidden);
    expect(paused === ticks, `${paused - ticks} ticks while the context was lost`);
    expect(button, 'no restart button while the context is lost');
    await q.page.evaluate(() => loseContext.restoreContext());
    await waitFor('the next run\'s ticks', async () =>
      (await q.page.evaluate(() => quivelPage.run)) === 3 && (await q.state()).ticks >= 5);
    const shot = await q.screenshot();
    expect(pic.ballPixels(shot).size > 2000, `after the restore ${pic.ballPixels(shot).size} ball pixels`);
    expect(q.errors.length === 0, 'page errors: ' + q.errors.join('; '));
    return lost.replace(/\..*/, '');
  });
  await q.page.close();

  await check('a bad quivel.cfg ends the studio with its reason, and quivel (?bare) with "App init failed:"', async () => {
    const said = [];
    for (const [query, last] of [['', /^quivel-studio: cannot build the lattice of quivel\.cfg: .*NZ/],
                                 ['?bare', /^App init failed: .*NZ/]]) {
      const bad = await QuivelPage.open(browser, baseUrl + '/bad-config/index.html' + query);
      await waitFor('the end', async () => (await bad.state()).exitStatus !== null);
      const {log, status, exitStatus, ticks} = await bad.state();
      await bad.page.close();
      const lines = log.trimEnd().split('\n');
      expect(exitStatus === 1, `${query}: status ${exitStatus}`);
      expect(last.test(lines[lines.length - 1]), `${query}: the log ends:\n` + log);
      expect(/ended with status 1/.test(status) && ticks === 0, `${query}: the page says "${status}" after ${ticks} ticks`);
      said.push(lines[lines.length - 1]);
    }
    return said.join('; ');
  });

  await bareChecks(browser);
  await studioChecks(browser);
  await rangeChecks(browser);

  await phoneChecks(browser);

  await check('index.html opened from disk says that it must be served, and how', async () => {
    const local = await QuivelPage.open(browser, 'file://' + path.join(root, 'build-web', 'index.html'));
    await sleep(300);
    const {status} = await local.state();
    const started = await local.page.evaluate(() => typeof createQuivel !== 'undefined');
    await local.page.close();
    expect(/must be served/.test(status) && /\.\/run\.sh --web/.test(status), `it says "${status}"`);
    expect(!started && local.errors.length === 0, `quivel.js ran: ${started}; page errors: ${local.errors.join('; ')}`);
    return status;
  });
}

// quivel alone, as ?bare shows it: its command line is the rest of the
// query, its log opens as natively, and no instrument shows.
async function bareChecks(browser) {
  await check('?bare runs quivel alone: the query is its command line, and no instrument shows', async () => {
    // Argument 0 is the program's name, and --version writes its line without a newline.
    const b = await QuivelPage.open(browser, baseUrl + '/index.html?bare&a&--version');
    await waitFor('the first tick', async () => (await b.state()).ticks >= 1);
    const {log} = await b.state();
    const shown = await b.page.evaluate(() => ({
      studio: getComputedStyle(document.getElementById('studio')).display !== 'none',
      program: typeof quivelStudio === 'undefined' ? 'quivel' : 'the studio'}));
    const shot = await b.screenshot();
    await b.page.close();
    const head = '^0/2 quivel\\n1/2 a\\n2/2 --version\\nBrannocs SDL OpenGL Spring System Test Version 0\\.150000';
    expect(new RegExp(head + STARTUP_LOG + '$').test(log), 'start-up log out of order:\n' + log);
    expect(!shown.studio && shown.program === 'quivel', `instruments shown: ${shown.studio}; ${shown.program} loaded`);
    expect(pic.ballPixels(shot).size > 2000, `${pic.ballPixels(shot).size} ball pixels`);
  });

  await check('the log of ?bare without a command line opens with the banner, not "0/0 quivel"', async () => {
    const b = await QuivelPage.open(browser, baseUrl + '/index.html?bare');
    await waitFor('the first tick', async () => (await b.state()).ticks >= 1);
    const {log, firstFrameMs} = await b.state();
    let rates = '';
    if (MEASURE) {  // quivel's pace without the instruments, for the figures beside the studio's
      await sleep(1000);
      const from = (await b.tickTimes()).slice(-1)[0];
      await sleep(PACE_MS);
      const times = await b.tickTimes();
      rates = `; over 10 s: ${rateSpan(tickRates(times, from))}; over 20 s: ${rateSpan(tickRates(times, from, 20))}`;
    }
    await b.page.close();
    expect(/^quivel 0\.15 /.test(log), 'the log begins:\n' + log.slice(0, 80));
    return `first frame after ${Math.round(firstFrameMs)} ms` + rates;
  });
}

// The page's range: a ball whose surface outgrows the GL emulation's
// batch buffer, a lattice past the point where the analysis would ask for
// a second thread, which the page lacks, and balls past the page's memory.
const BIG = 200;                    // NZ = NXY of big-ball/ and of the pasted ball
const BIG_WAIT = 240000;            // ms: the analysis of a 200 ball on the page's one thread, on a slow machine
const PAGE_LIMIT = /past the page's memory limit: its 2048 MiB hold a ball of at most 500000 masses, NZ = NXY = 500 at most$/;
const WAITING_WORDS = nz => new RegExp(`^checking NZ ${nz} x NXY ${nz} \\(${2 * nz * nz} masses\\): the analysis runs on the page's only thread, and the page waits for it$`);

// What a user sees while the analysis holds the page's one thread: the
// pictures the page sent (the DevTools screencast) from `start` on until
// `done` holds, and the one shown through the longest stretch without a
// new picture, the freeze.
async function pictureThroughFreeze(cdp, start, done) {
  const frames = [];
  const onFrame = frame => {
    frames.push({at: Date.now(), data: frame.data});
    cdp.send('Page.screencastFrameAck', {sessionId: frame.sessionId}).catch(() => {});
  };
  cdp.on('Page.screencastFrame', onFrame);
  await cdp.send('Page.startScreencast', {format: 'png'});
  try {
    await start();
    await waitFor('the end of the analysis', done, BIG_WAIT, 200);
  } finally {
    await cdp.send('Page.stopScreencast');
    cdp.off('Page.screencastFrame', onFrame);
  }
  let longest = 0, shown = null;
  for (let i = 1; i < frames.length; i++) {
    if (frames[i].at - frames[i - 1].at > longest) [longest, shown] = [frames[i].at - frames[i - 1].at, frames[i - 1]];
  }
  expect(shown, `${frames.length} pictures: no freeze among them`);
  return {picture: pic.decodePng(Buffer.from(shown.data, 'base64')), freezeMs: longest};
}

// The notice along the window's foot (#waiting, its background #263f66)
// covers most of the picture's last rows.
function noticeShown(picture) {
  const band = picture.crop(0, picture.height - 24, picture.width, 16);
  return pic.countColour(band, [0x26, 0x3f, 0x66], 12) > 0.5 * band.width * band.height;
}
async function rangeChecks(browser) {
  await check(`?bare started at NZ = NXY = ${BIG} draws the whole ball, its surface far past one batch of the emulation`, async () => {
    const pixelsOf = async url => {
      const b = await QuivelPage.open(browser, url);
      await waitFor('three ticks', async () => (await b.state()).ticks >= 3, BIG_WAIT);
      await sleep(500);
      const ball = pic.ballPixels(await b.screenshot()).size;
      const {log} = await b.state();
      await b.page.close();
      expect(b.errors.length === 0, `${url}: page errors: ${b.errors.join('; ')}`);
      return {ball, log};
    };
    const small = await pixelsOf(baseUrl + '/index.html?bare');
    const big = await pixelsOf(baseUrl + '/big-ball/index.html?bare');
    expect(new RegExp(`NZ = ${BIG}\nNXY = ${BIG}\n`).test(big.log), 'the big ball\'s log:\n' + big.log);
    // The ball has the same size at any lattice; a surface cut off after
    // the first batch would cover about a quarter of it.
    const share = big.ball / small.ball;
    expect(share > 0.8 && share < 1.5, `${big.ball} ball pixels at ${BIG}, ${small.ball} at 10`);
    return `${big.ball} ball pixels at ${BIG}, ${small.ball} at 10`;
  });

  await check('a ball past the page\'s memory from the start is refused in one line that names the limit, in ?bare and in the studio', async () => {
    const said = [];
    for (const [query, opening] of [['?bare', /^App init failed: a sphere of NZ = 501 rings of NXY = 501 points /],
                                    ['', /^quivel-studio: cannot build the lattice of quivel\.cfg: a sphere of NZ = 501 /]]) {
      const h = await QuivelPage.open(browser, baseUrl + '/huge-ball/index.html' + query);
      await waitFor('the end', async () => (await h.state()).exitStatus !== null);
      const {log, status, exitStatus, ticks} = await h.state();
      await h.page.close();
      const lines = log.trimEnd().split('\n');
      const last = lines[lines.length - 1];
      expect(opening.test(last) && PAGE_LIMIT.test(last), `${query}: the log ends:\n` + log);
      expect(lines.filter(line => PAGE_LIMIT.test(line)).length === 1, `${query}: the limit said more than once:\n` + log);
      expect(exitStatus === 1 && ticks === 0 && /ended with status 1/.test(status), `${query}: status ${exitStatus}, "${status}" after ${ticks} ticks`);
      expect(!/Aborted|TypeError|Uncaught/.test(log + status) && h.errors.length === 0,
             `${query}: page errors: ${h.errors.join('; ')}; the page says "${status}"`);
      said.push(last);
    }
    return said.join('; ');
  });

  await check(`the studio page started at NZ = NXY = ${BIG} says what it waits for through the start-up analysis`, async () => {
    const page = await browser.newPage();
    const cdp = await page.createCDPSession();
    try {
      let words = null;
      const freeze = await pictureThroughFreeze(cdp, () => page.goto(baseUrl + '/big-ball/index.html'), async () => {
        const state = await page.evaluate(() => ({ticks: quivelPage.tickTimes.length, exit: quivelPage.exitStatus,
                                                  waiting: document.getElementById('waiting').textContent}));
        words = state.waiting;  // kept once the notice is taken away
        return state.ticks > 0 || state.exit !== null;
      });
      expect(WAITING_WORDS(BIG).test(words || ''), `the notice said "${words}"`);
      expect(noticeShown(freeze.picture), `through the ${freeze.freezeMs} ms without a picture the notice was not shown`);
      expect(await page.evaluate(() => document.getElementById('waiting').hidden && quivelPage.tickTimes.length > 0),
             'no tick, or the notice stays after the first tick');
      return `${freeze.freezeMs} ms without a new picture, the notice shown through it`;
    } finally {
      await page.close();
    }
  });

  const s = await QuivelPage.open(browser, baseUrl + '/index.html');
  const figures = () => s.page.evaluate(() => [...document.getElementById('figures').children].map(line => line.textContent).join('\n'));
  const logCount = async pattern => ((await s.state()).log.match(new RegExp(pattern.source, 'g')) || []).length;
  const paste = async text => {
    await s.page.evaluate(() => { document.getElementById('files').open = true; });
    await s.page.$eval('#config-text', (box, value) => { box.value = value; }, text);
    await s.page.click('#apply-config');
  };
  const shipped = fs.readFileSync(path.join(root, 'data', 'quivel.cfg'), 'utf8');
  const sized = (nz, nxy) => shipped.replace(/^NZ .*$/m, `NZ ${nz}`).replace(/^NXY .*$/m, `NXY ${nxy}`);
  try {
    await waitFor('the first tick', async () => (await s.state()).ticks >= 1);

    let reloadedAt = 0;
    await check(`NZ = NXY = ${BIG} pasted (${8 * BIG * BIG - 4 * BIG} springs, past the analysis's threading point): the verdict is quivel-lab's`, async () => {
      const file = path.join(shotsDir, 'big.cfg');
      fs.writeFileSync(file, sized(BIG, BIG));
      const run = childProcess.spawnSync(path.join(root, 'build', 'lab', 'quivel-lab'), [file],
                                         {encoding: 'utf8', timeout: BIG_WAIT});
      const native = /^verdict: (.*)$/m.exec(run.stdout);
      expect(native, `quivel-lab: status ${run.status}\n${run.stdout}${run.stderr}`);
      const before = await logCount(/reloaded, /);
      // Said before the page's one thread is taken by the analysis, in the
      // verdict line and in the notice that the user sees through the
      // freeze, though the page is scrolled down to the button pressed.
      let waiting = null;
      const freeze = await pictureThroughFreeze(s.cdp, async () => {
        await paste(sized(BIG, BIG));
        waiting = await s.page.evaluate(() => [document.getElementById('verdict').textContent,
                                               document.getElementById('waiting').textContent]);
      }, async () => await logCount(/reloaded, /) > before);
      expect(waiting.every(words => WAITING_WORDS(BIG).test(words)), `before the analysis the page says "${waiting.join('" and "')}"`);
      expect(noticeShown(freeze.picture), `through the ${freeze.freezeMs} ms without a picture the notice was not shown`);
      expect(await s.page.evaluate(() => document.getElementById('waiting').hidden), 'the notice stays after the analysis');
      reloadedAt = (await s.state()).ticks;
      const logged = new RegExp(`reloaded, a new ball of NZ ${BIG} x NXY ${BIG}: ([^\n]*)\n$`).exec((await s.state()).log);
      expect(logged && logged[1] === native[1], `the page logs "${logged && logged[1]}", quivel-lab says "${native[1]}"`);
      expect(s.errors.length === 0, 'page errors: ' + s.errors.join('; '));
      return native[1];
    });

    await check(`the studio page keeps ticking at NZ = NXY = ${BIG}, its figures finite`, async () => {
      expect(reloadedAt > 0, 'the ball was not reloaded');
      await waitFor('ten ticks of the new ball', async () => (await s.state()).ticks >= reloadedAt + 10, WAIT, 200);
      await sleep(400);
      const text = await figures();
      expect(new RegExp(`NZ ${BIG} x NXY ${BIG}`).test(text) && /80000 masses, 319200 springs/.test(text), 'figures: ' + text);
      expect(!/nan|inf/i.test(text), 'figures: ' + text);
      const energies = ['kinetic', 'elastic'].map(name => Number(new RegExp(name + ' (\\S+)').exec(text)[1]));
      expect(energies.every(Number.isFinite), 'figures: ' + text);
      expect(s.errors.length === 0, 'page errors: ' + s.errors.join('; '));
      return /[\d.]+ ticks\/s/.exec(text)[0];
    });

    await check('a ball past the page\'s memory is refused in one line that names the limit, and the ball runs on', async () => {
      const said = [];
      const ways = [
        ['pasted', () => paste(sized(501, 501)), /^reload refused: /],
        ['from the lattice fields', async () => {
          await s.page.$eval('#nz', box => { box.value = '10'; box.dispatchEvent(new Event('input')); });
          await s.page.$eval('#nxy', box => { box.value = '30000'; box.dispatchEvent(new Event('input')); });
          await waitFor('Apply to be offered', () => s.page.evaluate(() => !document.getElementById('apply-lattice').disabled));
          await s.page.click('#apply-lattice');
        }, /NXY 30000/],
      ];
      for (const [way, apply, opening] of ways) {
        const lines = (await s.state()).log.split('\n').length;
        const ticks = (await s.state()).ticks;
        await apply();
        const line = await waitFor(`the refusal ${way}`, async () => {
          const now = (await s.state()).log.split('\n');
          return now.length > lines ? now[now.length - 2] : null;
        });
        expect(opening.test(line) && PAGE_LIMIT.test(line), `${way}: the log says "${line}"`);
        await waitFor(`ticks after the refusal ${way}`, async () => (await s.state()).ticks >= ticks + 5);
        expect(new RegExp(`NZ ${BIG} x NXY ${BIG}`).test(await figures()), `${way}: figures: ` + await figures());
        said.push(line);
      }
      expect(s.errors.length === 0, 'page errors: ' + s.errors.join('; '));
      return said.join('; ');
    });
  } finally {
    await s.page.close();
  }
}

// The studio's instruments, on a page of their own: what the buttons,
// sliders and files do to the ball, and recordings that cross between the
// page and the native studio (build/studio/quivel-studio) both ways.
async function studioChecks(browser) {
  const s = await QuivelPage.open(browser, baseUrl + '/index.html');
  const downloads = fs.mkdtempSync(path.join(shotsDir, 'downloads-'));
  const browserSession = await browser.target().createCDPSession();
  await browserSession.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: downloads});
  const studio = path.join(root, 'build', 'studio', 'quivel-studio');
  const replayNatively = (dir, name) => {
    const run = childProcess.spawnSync(studio, ['--replay', name], {cwd: dir, encoding: 'utf8', timeout: 60000});
    return run.stdout.trim() || run.stderr.trim();
  };
  const figures = () => s.page.evaluate(() => [...document.getElementById('figures').children].map(line => line.textContent).join('\n'));
  const figureTick = async () => Number(/at tick (\d+)/.exec(await figures())[1]);
  // The status line and the figures, read in one go, say the same thing
  // at every look, `frames` looks about two frames apart.
  const agree = async (what, frames) => {
    for (let i = 0; i < frames; i++) {
      const both = await s.page.evaluate(() => ({status: document.getElementById('status').textContent,
        first: document.getElementById('figures').firstChild.textContent.split('\n')[0]}));
      const state = /^(PAUSED|running|slow motion) at tick (\d+)$/.exec(both.first);
      const said = /^(Paused|Running|Slow motion) at tick (\d+)/.exec(both.status);
      expect(state && said && state[1].toLowerCase() === said[1].toLowerCase() && state[2] === said[2],
             `${what}: the status says "${both.status}", the figures "${both.first}"`);
      await sleep(37);
    }
  };
  const logSays = (pattern, what) => waitFor(what || String(pattern), async () => pattern.exec((await s.state()).log));
  const logCount = async pattern => ((await s.state()).log.match(new RegExp(pattern.source, 'g')) || []).length;
  // A value typed into a slider's number field and entered, as a user would.
  const enter = async (id, value) => {
    await s.page.click('#' + id, {clickCount: 3});
    await s.page.keyboard.type(String(value));
    await s.page.keyboard.press('Enter');
  };
  const push = async (button, ms) => s.holdButton(button, ms);
  const downloaded = name => waitFor('the download of ' + name, () => fs.existsSync(path.join(downloads, name)) &&
      fs.statSync(path.join(downloads, name)).size > 0 && !fs.existsSync(path.join(downloads, name + '.crdownload')));
  try {
    await waitFor('the first tick', async () => (await s.state()).ticks >= 1);
    await sleep(1000);
    const start = await s.settled();

    await check('the figures and the verdict show as text, and uPlot draws the chart', async () => {
      await waitFor('the figures', async () => /running at tick \d+/.test(await figures()));
      const shown = await s.page.evaluate(() => ({
        verdict: document.getElementById('verdict').textContent, tone: document.getElementById('verdict').className,
        lines: document.getElementById('figures').innerText.split('\n').length,
        charts: document.querySelectorAll('#chart .uplot canvas').length}));
      const text = await figures();
      expect(/^stable \(stiffness ratio/.test(shown.verdict) && shown.tone === 'good', `verdict "${shown.verdict}" (${shown.tone})`);
      expect(/NZ 10 x NXY 10/.test(text) && /200 masses, 760 springs/.test(text), 'figures: ' + text);
      expect(shown.charts === 2, `${shown.charts} chart canvases`);
      // The text box holds the configuration in force from the start: the
      // shipped quivel.cfg as it is, its values being the ones in force.
      const box = await s.page.evaluate(() => document.getElementById('config-text').value);
      const shipped = fs.readFileSync(path.join(root, 'data', 'quivel.cfg'), 'utf8');
      expect(box === shipped, `the text box holds:\n${box}`);
      return `${shown.lines} lines; ${shown.verdict}`;
    });

    let moving = null;
    await check('pause freezes the picture while frames go on; the figures say so', async () => {
      await push('#push-up', 600);
      await sleep(300);
      await s.page.click('#pause');
      const said = await logSays(/paused at tick (\d+)\n/, 'the pause');
      const tick = Number(said[1]);
      await sleep(200);
      moving = await s.screenshot();
      const frames = (await s.state()).ticks;
      await sleep(1200);
      const later = await s.screenshot();
      const framesLater = (await s.state()).ticks;
      expect(differing(moving, later) === 0, `${differing(moving, later)} pixels changed while paused`);
      expect(framesLater > frames + 10, `${framesLater - frames} frames in 1.2 s while paused`);
      expect(await figureTick() === tick && /PAUSED at tick/.test(await figures()), 'figures: ' + await figures());
      await agree('paused', 15);
      return `paused at tick ${tick}; ${framesLater - frames} frames drawn, none changed`;
    });

    await check('one step advances the paused ball one tick, and the picture with it', async () => {
      const tick = await figureTick();
      await s.page.click('#step');
      await logSays(new RegExp(`stepped tick ${tick + 1}\\n`), 'the step');
      await waitFor('the figures to follow', async () => await figureTick() === tick + 1);
      await sleep(400);
      const after = await s.screenshot();
      expect(await figureTick() === tick + 1, `tick ${await figureTick()} after one step from ${tick}`);
      expect(differing(moving, after) > 50, `the step changed ${differing(moving, after)} pixels`);
      return `tick ${tick} -> ${tick + 1}, ${differing(moving, after)} pixels changed`;
    });

    await check('reset brings back the start picture', async () => {
      await s.page.click('#reset');
      await logSays(/reset: a fresh ball of NZ 10 x NXY 10\n/);
      const after = await s.settled();
      const changed = differing(start, after);
      expect(differing(start, moving) > 500, `the pushed ball differed from the start by ${differing(start, moving)} pixels only`);
      expect(changed === 0, `${changed} pixels differ from the start picture`);
      await s.page.click('#pause');
      await logSays(/resumed at tick 0\n/);
      await agree('running', 15);
      return `the pushed ball differed by ${differing(start, moving)} pixels, the reset one by ${changed}`;
    });

    await check('the pace 1/4 steps the ball at a quarter of the tick rate and shows it; key 6 brings full pace back', async () => {
      // The ball's tick and the loop's, side by side, over 5 s.
      const sample = () => s.page.evaluate(() => ({
        at: performance.now(), tick: quivelPage.module._quivel_studio_tick(quivelPage.module.studioHandle || 0), loop: quivelPage.tickTimes.length}));
      await s.page.select('#pace', '4');
      await logSays(/slow motion 1\/4 at tick \d+\n/);
      await sleep(1200);  // the panel's rate is the last second's
      const a = await sample();
      await sleep(5000);
      const b = await sample();
      const seconds = (b.at - a.at) / 1000;
      const rate = (b.tick - a.tick) / seconds, loopRate = (b.loop - a.loop) / seconds;
      const shown = await figures();
      const figure = /([\d.]+) ticks\/s at 1\/4 pace/.exec(shown);
      const measured = `the ball ${rate.toFixed(2)} ticks/s, the loop ${loopRate.toFixed(2)} over ${seconds.toFixed(1)} s; ` +
          `the panel says ${figure ? figure[1] : '?'}`;
      expect(rate >= 4.4 && rate <= 5.4, measured);
      expect(loopRate >= 18.6, 'the loop itself slowed: ' + measured);
      expect(figure && Math.abs(Number(figure[1]) - rate) <= 0.6 && /slow motion at tick/.test(shown), 'figures: ' + shown);
      // The key on the picture sets the pace too, and the choice follows it.
      await s.page.focus('#canvas');
      await s.tap('digit6');
      await logSays(/full pace at tick \d+\n/);
      await waitFor('the choice to show full pace', () => s.page.evaluate(() => document.getElementById('pace').value === '1'));
      await waitFor('the figures to say running', async () => /running at tick/.test(await figures()));
      return measured;
    });

    await check('a slider retunes the ball and the verdict follows: KS 0.19 says unstable, and the wobble grows', async () => {
      await enter('ks-value', 0.19);
      const said = await logSays(/KS 0\.19 from the panel, the ball keeps its motion: (unstable[^\n]*)\n/);
      const verdict = await waitFor('the verdict', () => s.page.evaluate(() => {
        const v = document.getElementById('verdict');
        return /^unstable/.test(v.textContent) && v.className === 'bad' ? v.textContent : null;
      }));
      expect(verdict === said[1], `the page says "${verdict}", the log "${said[1]}"`);
      // A screen reader hears the value, not the slider's position.
      const spoken = await waitFor('the slider\'s value text', () => s.page.evaluate(() => {
        const words = document.getElementById('ks').getAttribute('aria-valuetext');
        return words === 'KS 0.19' ? words : null;
      }));
      const kinetic = async () => Number(/kinetic (\S+)/.exec(await figures())[1]);
      await push('#push-up', 500);
      await sleep(1000);
      const after = await kinetic();
      const grown = await waitFor('the wobble to grow', async () => (await kinetic()) > 10 * after ? kinetic() : null, 20000);
      // The slider itself: dragged and let go, it offers one value, once.
      const slider = await s.page.$('#ks');
      await slider.scrollIntoView();
      const box = await slider.boundingBox();
      const before = await logCount(/KS [\d.]+ from the panel/);
      await s.page.mouse.move(box.x + box.width * 0.2, box.y + box.height / 2);
      await s.page.mouse.down();
      for (const f of [0.3, 0.4, 0.5]) await s.page.mouse.move(box.x + box.width * f, box.y + box.height / 2, {steps: 3});
      await s.page.mouse.up();
      await waitFor('the dragged slider\'s line', async () => await logCount(/KS [\d.]+ from the panel/) > before);
      await sleep(300);
      const offers = await logCount(/KS [\d.]+ from the panel/) - before;
      const dragged = /KS ([\d.]+) from the panel[^\n]*\n$/.exec((await s.state()).log);
      const shown = await s.page.evaluate(() => document.getElementById('ks-value').value);
      expect(offers === 1 && dragged, `a drag and its release offered ${offers} values`);
      expect(Number(shown) === Number(dragged[1]), `the field shows ${shown}, the log says ${dragged[1]}`);
      await enter('ks-value', 0.15);
      await logSays(/KS 0\.15 from the panel, the ball keeps its motion: stable/);
      await s.page.click('#reset');
      await logSays(/reset: a fresh ball[^\n]*\n$/);
      return `${verdict}; kinetic ${after.toExponential(2)} -> ${grown.toExponential(2)}; dragged to KS ${dragged[1]}`;
    });

    await check('a quivel.cfg pasted, or opened from a file, is applied as F5 reads CONFIG', async () => {
      const text = fs.readFileSync(path.join(root, 'data', 'quivel.cfg'), 'utf8').replace(/^KD .*$/m, 'KD 0.2');
      await s.page.evaluate(() => { document.getElementById('files').open = true; });
      await s.page.$eval('#config-text', (box, value) => { box.value = value; }, text);
      await s.page.click('#apply-config');
      await logSays(/reloaded, the ball keeps its motion: stable[^\n]*\n$/);
      await waitFor('KD 0.2 in its field', () => s.page.evaluate(() => document.getElementById('kd-value').value === '0.2'));
      const file = path.join(shotsDir, 'quivel.cfg');
      fs.writeFileSync(file, text.replace(/^KD .*$/m, 'KD 0.18').replace(/^NXY .*$/m, 'NXY 12'));
      await (await s.page.$('#config-file')).uploadFile(file);
      const said = await logSays(/reloaded, a new ball of NZ 10 x NXY 12: (stable[^\n]*)\n$/);
      await waitFor('NXY 12 in its field', () => s.page.evaluate(() => document.getElementById('nxy').value === '12'));
      await s.page.$eval('#config-text', (box, value) => { box.value = value; }, fs.readFileSync(path.join(root, 'data', 'quivel.cfg'), 'utf8'));
      await s.page.click('#apply-config');
      await logSays(/reloaded, a new ball of NZ 10 x NXY 10/);
      return said[0].trim();
    });

    await check('FD 1 and MLF 1.01 pasted: the page\'s verdict is the line quivel-lab prints for the file', async () => {
      const lab = path.join(root, 'build', 'lab', 'quivel-lab');
      const shipped = fs.readFileSync(path.join(root, 'data', 'quivel.cfg'), 'utf8');
      const said = [];
      for (const [key, value] of [['FD', '1'], ['MLF', '1.01']]) {
        const text = shipped.replace(new RegExp(`^${key} .*$`, 'm'), `${key} ${value}`);
        const file = path.join(shotsDir, `verdict-${key}.cfg`);
        fs.writeFileSync(file, text);
        const run = childProcess.spawnSync(lab, [file], {encoding: 'utf8', timeout: 60000});
        const native = /^verdict: (.*)$/m.exec(run.stdout);
        expect(native, `quivel-lab ${key} ${value}: status ${run.status}\n${run.stdout}${run.stderr}`);
        const before = await logCount(/reloaded, /);
        await s.page.$eval('#config-text', (box, value) => { box.value = value; }, text);
        await s.page.click('#apply-config');
        await waitFor(`the reload of ${key} ${value}`, async () => await logCount(/reloaded, /) > before);
        const logged = /reloaded, [^\n]*?: ((?:un)?stable[^\n]*)\n$/.exec((await s.state()).log);
        // The verdict shows at the lines' next refresh, within a fifth of a second.
        await sleep(500);
        const shown = await s.page.evaluate(() => {
          const v = document.getElementById('verdict');
          return {text: v.textContent, tone: v.className};
        });
        expect(shown.text === native[1], `${key} ${value}: the page says "${shown.text}", quivel-lab "${native[1]}"`);
        expect(logged && logged[1] === native[1], `${key} ${value}: the log says "${logged && logged[1]}"`);
        expect(/^unstable/.test(native[1]) && shown.tone === 'bad', `${key} ${value}: "${native[1]}" shown ${shown.tone}`);
        said.push(`${key} ${value}: ${native[1]}`);
      }
      await s.page.$eval('#config-text', (box, value) => { box.value = value; }, shipped);
      await s.page.click('#apply-config');
      await logSays(/reloaded, the ball keeps its motion: stable[^\n]*\n$/);
      return said.join('; ');
    });

    await check('the values in force download as quivel.cfg, with the pasted file\'s comments, order and spacing', async () => {
      // Keys out of the shipped order, KS by its long name, comments after
      // values, DRAG left out (the default, appended by Save).
      const text = '# a ball tuned by hand\n\nNXY 10\nNZ 10\nKSPRING   0.15   # stiffness\nKD 0.18 # damping\n' +
          'FD 100\nMLF 4\nSTMM 2\n';
      await s.page.$eval('#config-text', (box, value) => { box.value = value; }, text);
      await s.page.click('#apply-config');
      await logSays(/reloaded, the ball keeps its motion: stable[^\n]*\n$/);
      await enter('kd-value', 0.2);
      await logSays(/KD 0\.2 from the panel, the ball keeps its motion: stable[^\n]*\n$/);
      await s.page.click('#download-config');
      await logSays(/the values in force downloaded as quivel\.cfg\n$/);
      await downloaded('quivel.cfg');
      const saved = fs.readFileSync(path.join(downloads, 'quivel.cfg'), 'utf8');
      const wanted = '# a ball tuned by hand\n\nNXY 10\nNZ 10\nKSPRING   0.15   # stiffness\nKD 0.2 # damping\n' +
          'FD 100\nMLF 4\nSTMM 2\nDRAG 0.95\n';
      expect(saved === wanted, `downloaded:\n${saved}\nwanted:\n${wanted}`);
      // Back to the shipped file, as the checks below expect.
      await s.page.$eval('#config-text', (box, value) => { box.value = value; }, fs.readFileSync(path.join(root, 'data', 'quivel.cfg'), 'utf8'));
      await s.page.click('#apply-config');
      await logSays(/reloaded, the ball keeps its motion: stable[^\n]*\n$/);
      return saved.split('\n').length - 1 + ' lines, KD 0.2 in place, DRAG appended';
    });

    await check('the picture button downloads the picture as a PNG', async () => {
      await s.page.click('#picture');
      const said = await logSays(/screenshot written: (quivel-studio-\d{4}\.png)\n/);
      await downloaded(said[1]);
      const png = pic.decodePng(fs.readFileSync(path.join(downloads, said[1])));
      const canvas = await s.canvasBox();
      expect(png.width === canvas.width && png.height === canvas.height, `${png.width} x ${png.height}, the canvas ${canvas.width} x ${canvas.height}`);
      expect(pic.ballPixels(png).size > 2000, `the picture shows ${pic.ballPixels(png).size} ball pixels`);
      return `${said[1]}: ${png.width} x ${png.height}, ${pic.ballPixels(png).size} ball pixels`;
    });

    // A state block's mass line: index, then position, velocity, next position and force.
    const movingMasses = text => (text.match(/^mass \d+(?: \S+){12}$/gm) || [])
        .filter(line => line.split(' ').slice(5, 8).some(v => !/^-?0x0p\+0$/.test(v))).length;

    await check('a recording made in the page of the wobbling ball, with STMM 1 drawing rand(), replays bit for bit there and natively; the alarm on the way is marked on the chart', async () => {
      await s.page.select('#stmm', '1');
      await logSays(/STMM 1 from the panel/);
      await enter('mlf-value', 1.05);
      await logSays(/MLF 1\.05 from the panel/);
      await enter('fd-value', 10);
      await logSays(/FD 10 from the panel/);
      // The pixels of the alarm's colour in each strip of the chart.
      const alarmMarks = () => s.page.$$eval('#chart .strip canvas', canvases => canvases.map(c => {
        const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
        let n = 0;
        for (let i = 0; i < d.length; i += 4) n += Math.abs(d[i] - 255) + Math.abs(d[i + 1] - 115) + d[i + 2] < 60;
        return n;
      }));
      const before = await alarmMarks();
      expect(before.every(n => n === 0), 'the chart is marked before any alarm: ' + before.join(', '));
      await push('#push-left', 800);
      // The springs pass MLF 1.05: the alarm pauses the ball there, and the
      // page's pause button goes on, as P does. The alarm stands through the
      // recording of the ball as it stands, so later tears run on.
      await logSays(/alarm: springs past MLF 1\.05 at tick \d+, paused there \(P resumes\)\n/);
      // Its tick stands on the chart as a line through both strips.
      const marks = await waitFor('the alarm\'s mark on the chart', async () => {
        const n = await alarmMarks();
        return n.every(m => m >= 20) && n;
      });
      await s.page.click('#pause');
      await logSays(/alarm: springs past MLF 1\.05[^]*\nresumed at tick \d+\n/);
      await s.page.click('#record');
      const name = (await logSays(/recording started: (quivel-studio-\d{4}\.rec), from the ball as it stands\n/))[1];
      await push('#push-up', 2000);
      await push('#push-right', 1000);
      await waitFor('tick 110', async () => await figureTick() >= 110, 20000);
      await s.page.click('#record');
      const stopped = await logSays(/recording stopped: (\S+), (\d+) ticks?\n/);
      expect(stopped[1] === name, `stopped ${stopped[1]}, started ${name}`);
      await downloaded(name);
      const text = fs.readFileSync(path.join(downloads, name), 'utf8');
      expect(/^config 10 10 10 \S+ \S+ 1\.04999995 1 /m.test(text), 'the recording\'s config: ' + text.split('\n')[1]);
      const moving = movingMasses(text);
      expect(/^ball state 200 760$/m.test(text) && moving > 100, `the recording's start: ${moving} of its masses moving`);
      await (await s.page.$('#replay-file')).uploadFile(path.join(downloads, name));
      const inPage = await waitFor('the page\'s answer', () => s.page.evaluate(() => document.getElementById('replay-answer').textContent));
      const native = replayNatively(downloads, name);
      expect(/^replay of \S+: all \d+ hashes matched over \d+ ticks?$/.test(inPage), 'the page answers: ' + inPage);
      expect(native === inPage, `natively "${native}", in the page "${inPage}"`);
      // The random draws mattered: another seed makes another ball.
      fs.writeFileSync(path.join(downloads, 'reseeded.rec'), text.replace(/^seed \d+$/m, 'seed 12345'));
      const reseeded = replayNatively(downloads, 'reseeded.rec');
      expect(/differs at tick/.test(reseeded), 'with another seed: ' + reseeded);
      return `${moving} masses moving at the start; ${inPage}; reseeded: ${reseeded.replace(/^.*: /, '')}; the alarm marked by ${marks.join(' and ')} pixels`;
    });

    await check('the button for a recording from a reset (Shift+F9) starts one from a fresh ball, which replays natively', async () => {
      await s.page.click('#record-fresh');
      const name = (await logSays(/recording started: (quivel-studio-\d{4}\.rec), from a fresh ball\n/))[1];
      await push('#push-down', 800);
      // The reset cleared the alarm, so a tear at MLF 1.05 raises it again
      // and pauses the ball; the pause button resumes it, as P would.
      const from = await figureTick();
      await waitFor('20 ticks', async () => {
        if (await s.page.$eval('#pause', b => b.textContent.startsWith('Resume'))) await s.page.click('#pause');
        return await figureTick() >= from + 20;
      }, 20000);
      await s.page.click('#record');
      await logSays(new RegExp(`recording stopped: ${name.replace('.', '\\.')}, \\d+ ticks?\n`));
      await downloaded(name);
      const text = fs.readFileSync(path.join(downloads, name), 'utf8');
      expect(/^ball fresh$/m.test(text) && !/^mass /m.test(text), 'the recording\'s start: ' + text.split('\n').slice(8, 10).join(' | '));
      const native = replayNatively(downloads, name);
      expect(/^replay of \S+: all \d+ hashes matched over \d+ ticks?$/.test(native), 'natively: ' + native);
      return native;
    });

    await check('the checkbox for the alarm\'s pause lets the ball run on past a tear, as --no-alarm-pause does', async () => {
      const since = (await s.state()).log.length;
      const saysSince = (pattern, what) => waitFor(what || String(pattern), async () => pattern.exec((await s.state()).log.slice(since)));
      await s.page.click('#alarm-pause');
      await saysSince(/^the alarm lets the ball run on\n/);
      await s.page.click('#reset');  // which clears the alarm still standing
      await saysSince(/\nreset: a fresh ball/);
      await push('#push-left', 800);
      const line = await saysSince(/\nalarm: springs past MLF 1\.05 at tick (\d+), running on \(the alarm's pause is off\)\n/);
      const from = await figureTick();
      await waitFor('the ball running on', async () => await figureTick() >= from + 10);
      expect(await s.page.$eval('#pause', b => b.textContent) === 'Pause (P)', 'the ball was paused');
      await s.page.click('#alarm-pause');
      await saysSince(/\nthe alarm pauses the ball\n/);
      return `alarm at tick ${line[1]}, tick ${await figureTick()} since`;
    });

    await check('recordings of the native studio, from the ball as it stood and from a fresh one, replay bit for bit in the page, and reseeded differs there as natively', async () => {
      const answers = [];
      const native = fs.readFileSync(path.join(shotsDir, 'native-replay.txt'), 'utf8').trim();
      const nativeText = fs.readFileSync(path.join(shotsDir, 'native.rec'), 'utf8');
      const moving = movingMasses(nativeText);
      expect(/^ball state 200 760$/m.test(nativeText) && moving > 100, `native.rec's start: ${moving} of its masses moving`);
      expect(/^ball fresh$/m.test(fs.readFileSync(path.join(shotsDir, 'native-fresh.rec'), 'utf8')), 'native-fresh.rec starts from no fresh ball');
      fs.writeFileSync(path.join(shotsDir, 'native-reseeded.rec'), nativeText.replace(/^seed \d+$/m, 'seed 12345'));
      for (const [name, expected] of [['native.rec', native], ['native-reseeded.rec', replayNatively(shotsDir, 'native-reseeded.rec')],
                                      ['native-fresh.rec', fs.readFileSync(path.join(shotsDir, 'native-fresh-replay.txt'), 'utf8').trim()]]) {
        const count = (await s.page.evaluate(() => quivelStudio.answers.length));
        await (await s.page.$('#replay-file')).uploadFile(path.join(shotsDir, name));
        const answer = await waitFor('the page\'s answer', () => s.page.evaluate(n => quivelStudio.answers[n], count));
        expect(answer === expected, `${name}: natively "${expected}", in the page "${answer}"`);
        answers.push(answer);
      }
      expect(/all \d+ hashes matched/.test(answers[0]) && /differs at tick/.test(answers[1]) && /all \d+ hashes matched/.test(answers[2]),
             answers.join('; '));
      return `${moving} masses moving at native.rec's start; ` + answers.join('; ');
    });
    // The grabs, on the shipped ball at rest: where it lies on the canvas.
    const shipped = fs.readFileSync(path.join(root, 'data', 'quivel.cfg'), 'utf8');
    const reloadsBefore = await logCount(/reloaded, /);
    await s.page.$eval('#config-text', (box, value) => { box.value = value; }, shipped);
    await s.page.click('#apply-config');
    await waitFor('the shipped quivel.cfg in force', async () => await logCount(/reloaded, /) > reloadsBefore);
    const resetsBefore = await logCount(/reset: a fresh ball/);
    await s.page.click('#reset');
    await waitFor('the reset', async () => await logCount(/reset: a fresh ball/) > resetsBefore);
    if (await s.page.evaluate(() => quivelPage.module._quivel_studio_paused(quivelPage.module.studioHandle))) await s.page.click('#pause');
    // Nearly at rest: a ball let go comes back to rest slowly, and a few
    // of its edge pixels flip for a while after it looks still.
    const ballAt = async () => {
      let previous = await s.screenshot();
      const shot = await waitFor('the ball at rest', async () => {
        await sleep(300);
        const current = await s.screenshot();
        const still = differing(previous, current) < 50;
        previous = current;
        return still ? current : null;
      });
      const canvas = await s.canvasBox();
      const middle = pic.centroid(pic.ballPixels(shot), shot.width);
      return {shot, x: canvas.x + middle.x * canvas.w / shot.width, y: canvas.y + middle.y * canvas.h / shot.height};
    };
    const GRAB_LINE = [255, 217, 51];  // the grab's line and mark, drawn over the frame
    const grabLines = async since => {
      const log = (await s.state()).log.slice(since);
      return {taken: [...log.matchAll(/grabbed mass (\d+) at tick (\d+)\n/g)].map(m => Number(m[1])),
              released: [...log.matchAll(/let go of mass (\d+) at tick (\d+)\n/g)].map(m => Number(m[1]))};
    };

    await check('a mouse drag that starts on the ball takes hold of it and pulls it: the picture changes, the grab\'s line shows, the log names the grab and the release', async () => {
      const at = await ballAt();
      const since = (await s.state()).log.length;
      await s.page.mouse.move(at.x, at.y);
      await s.page.mouse.down();
      await waitFor('the grab\'s line', async () => (await grabLines(since)).taken.length === 1);
      for (let step = 1; step <= 10; step++) {
        await s.page.mouse.move(at.x + 10 * step, at.y);
        await sleep(60);
      }
      await sleep(1000);
      const held = await s.screenshot(path.join(shotsDir, 'web-grab.png'));  // for docs/images (--picture)
      const changed = differing(at.shot, held);
      const line = pic.countColour(held, GRAB_LINE, 30);
      await s.page.mouse.up();
      await waitFor('the release\'s line', async () => (await grabLines(since)).released.length === 1);
      const {taken, released} = await grabLines(since);
      const locked = await s.page.evaluate(() => document.pointerLockElement !== null);
      expect(changed > 1000, `a grab pulled 100 pixels changed ${changed} pixels`);
      expect(line > 20, `${line} pixels of the grab's line`);
      expect(taken[0] === released[0], `grabbed mass ${taken[0]}, let go of mass ${released[0]}`);
      expect(!locked, 'the grab took the pointer lock');
      await sleep(500);
      const after = await s.screenshot();
      expect(pic.countColour(after, GRAB_LINE, 30) < line / 4, 'the grab\'s line stays after the release');
      return `mass ${taken[0]}; ${changed} pixels changed, ${line} of the line`;
    });

    await check('a finger dragged on the ball grabs and pulls it the same way', async () => {
      const at = await ballAt();
      const since = (await s.state()).log.length;
      const touch = (type, dx) => s.cdp.send('Input.dispatchTouchEvent', {type,
        touchPoints: type === 'touchEnd' ? [] : [{x: at.x + dx, y: at.y - dx / 2, id: 1}]});
      await touch('touchStart', 0);
      await waitFor('the grab\'s line', async () => (await grabLines(since)).taken.length === 1);
      for (let step = 1; step <= 10; step++) {
        await touch('touchMove', 10 * step);
        await sleep(60);
      }
      await sleep(1000);
      const held = await s.screenshot();
      const changed = differing(at.shot, held);
      await touch('touchEnd', 0);
      await waitFor('the release\'s line', async () => (await grabLines(since)).released.length === 1);
      const {taken, released} = await grabLines(since);
      expect(changed > 1000, `a finger's grab changed ${changed} pixels`);
      expect(taken[0] === released[0], `grabbed mass ${taken[0]}, let go of mass ${released[0]}`);
      return `mass ${taken[0]}; ${changed} pixels changed`;
    });

    await check('five fingers on the ball at once grab five masses and pull them; a sixth takes none; lifting lets go of all', async () => {
      const at = await ballAt();
      const since = (await s.state()).log.length;
      const spots = [[0, 0], [-90, -70], [90, -70], [-90, 70], [90, 70], [0, 110]];
      const points = (n, dy) => spots.slice(0, n).map(([x, y], i) => ({x: at.x + x, y: at.y + y + dy, id: i + 1}));
      await s.cdp.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: points(5, 0)});
      await waitFor('five grabs', async () => (await grabLines(since)).taken.length === 5);
      await s.cdp.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: points(6, 0)});
      await sleep(400);
      for (let step = 1; step <= 8; step++) {
        await s.cdp.send('Input.dispatchTouchEvent', {type: 'touchMove', touchPoints: points(6, -10 * step)});
        await sleep(60);
      }
      await sleep(800);
      const held = await s.screenshot();
      const {taken} = await grabLines(since);
      await s.cdp.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
      await waitFor('five releases', async () => (await grabLines(since)).released.length === 5);
      await sleep(300);
      const {released} = await grabLines(since);
      const moved = at.y - pic.centroid(pic.ballPixels(held), held.width).y;
      // Two fingers may take one mass (their pulls add up): five grabs, not five masses.
      expect(taken.length === 5, 'grabbed masses ' + taken.join(' '));
      expect([...released].sort().join() === [...taken].sort().join(), `grabbed ${taken.join(' ')}, let go of ${released.join(' ')}`);
      expect(moved > 8, `five fingers pulled the ball ${moved.toFixed(1)} pixels up`);
      return `masses ${taken.join(' ')}; the ball ${moved.toFixed(1)} pixels up`;
    });

    await check('recordings with a grab cross both ways: the page\'s replays natively, the native studio\'s in the page, every hash matched', async () => {
      const at = await ballAt();
      const count = await s.page.evaluate(() => quivelStudio.recordings.length);
      await s.page.click('#record-fresh');
      await logSays(/recording started: [^\n]*, from a fresh ball\n$/);
      await sleep(300);
      await s.page.mouse.move(at.x, at.y);
      await s.page.mouse.down();
      for (let step = 1; step <= 10; step++) {
        await s.page.mouse.move(at.x + 8 * step, at.y + 4 * step);
        await sleep(60);
      }
      await sleep(800);
      await s.page.mouse.up();
      await sleep(1200);
      await s.page.click('#record');
      const made = await waitFor('the recording', () => s.page.evaluate(n => quivelStudio.recordings[n], count));
      const kinds = ['grab', 'pull', 'letgo'].map(kind => (made.text.match(new RegExp(`^${kind} `, 'gm')) || []).length);
      expect(kinds[0] === 1 && kinds[1] > 10 && kinds[2] === 1, `grab, pull and letgo lines: ${kinds.join(', ')}`);
      fs.writeFileSync(path.join(shotsDir, 'page-grab.rec'), made.text);
      const answers = [];
      for (const [name, natively] of [['page-grab.rec', replayNatively(shotsDir, 'page-grab.rec')],
                                      ['native-grab.rec', fs.readFileSync(path.join(shotsDir, 'native-grab-replay.txt'), 'utf8').trim()]]) {
        const n = await s.page.evaluate(() => quivelStudio.answers.length);
        await (await s.page.$('#replay-file')).uploadFile(path.join(shotsDir, name));
        const inPage = await waitFor('the page\'s answer', () => s.page.evaluate(i => quivelStudio.answers[i], n));
        expect(/^replay of \S+: all \d+ hashes matched over \d+ ticks$/.test(inPage) && inPage === natively,
               `${name}: natively "${natively}", in the page "${inPage}"`);
        answers.push(inPage);
      }
      // An edited pull is found at its tick.
      const pull = /^pull (\d+) (\d+) (\S+) /m.exec(made.text);
      fs.writeFileSync(path.join(shotsDir, 'page-grab-edited.rec'), made.text.replace(pull[0], `pull ${pull[1]} ${pull[2]} 0x1p+4 `));
      const edited = replayNatively(shotsDir, 'page-grab-edited.rec');
      expect(new RegExp(`differs at tick ${pull[1]}$`).test(edited), `an edited pull at tick ${pull[1]}: "${edited}"`);
      return answers.join('; ') + '; edited: ' + edited;
    });

    await check('"Copy link" puts the values in force into the address; the link opens them in another page, a bad value refused in one line', async () => {
      await enter('ks-value', 0.17);
      await logSays(/KS 0\.17 from the panel/);
      await enter('kd-value', 0.2);
      await logSays(/KD 0\.2 from the panel/);
      await s.page.click('#copy-link');
      const said = await logSays(/the values in force as a link: (#[^\n]*)\n/);
      const href = await s.page.evaluate(() => location.href);
      const keys = said[1].slice(1).split('&').map(pair => pair.split('=')[0]);
      expect(href.endsWith(said[1]) && /&KS=0\.17&KD=0\.2&/.test(said[1]), `the address is ${href}; the log says ${said[1]}`);
      expect(new Set(keys).size === keys.length && ['NZ', 'NXY', 'KS', 'KD', 'MLF', 'DRAG'].every(k => keys.includes(k)),
             'keys: ' + keys.join(' '));
      // CONFIG here is the shipped file; the other page's, with the link's
      // values, must read the same, but for a refused value, which keeps
      // the shipped file's.
      const inForce = await s.page.evaluate(() => quivelPage.module.UTF8ToString(quivelPage.module._quivel_studio_config_in_force(quivelPage.module.studioHandle)));
      const opened = [];
      for (const [link, ks, refused] of [[href, '0.17', 0], [href.replace('KS=0.17', 'KS=abc'), '0.15', 1]]) {
        const other = await QuivelPage.open(s.page.browser(), link);
        try {
          await waitFor('the other page\'s controls', () => other.page.evaluate(() => {
            const field = document.getElementById('ks-value');
            return field !== null && field.value !== '' && document.getElementById('config-text').value !== '';
          }));
          const got = await other.page.evaluate(() => ({
            ks: document.getElementById('ks-value').value, kd: document.getElementById('kd-value').value,
            box: document.getElementById('config-text').value, log: document.getElementById('log').textContent}));
          const lines = got.log.split('\n').filter(line => /^link: /.test(line) && !/are in force$/.test(line));
          expect(got.ks === ks && got.kd === '0.2', `${link}: KS ${got.ks}, KD ${got.kd}`);
          expect(got.box === inForce.replace(/^KS .*$/m, 'KS ' + ks), 'the text box holds:\n' + got.box);
          expect(lines.length === refused && (!refused || /KS=abc/.test(lines[0])), `${link}: the log says\n${got.log}`);
          expect(other.errors.length === 0, 'page errors: ' + other.errors.join('; '));
          opened.push(refused ? lines[0] : `KS ${got.ks} KD ${got.kd}`);
        } finally {
          await other.page.close();
        }
      }
      await enter('ks-value', 0.15);
      await logSays(/KS 0\.15 from the panel/);
      await enter('kd-value', 0.18);
      await logSays(/KD 0\.18 from the panel/);
      return opened.join('; ');
    });

    await check('after a lost context the page comes back with the pasted quivel.cfg and the values in force; a recording stops with a line', async () => {
      const pasted = '# kept through a lost context\n' + shipped.replace(/^MLF .*$/m, 'MLF 1.01');
      const reloads = await logCount(/reloaded, /);
      await s.page.$eval('#config-text', (box, value) => { box.value = value; }, pasted);
      await s.page.click('#apply-config');
      await waitFor('the reload', async () => await logCount(/reloaded, /) > reloads);
      await enter('ks-value', 0.12);
      await logSays(/KS 0\.12 from the panel/);
      await enter('grabk-value', 0.1);
      await logSays(/the grab's spring from the panel: GRABK 0\.1, GRABD 0\.05\n/);
      const recordings = await s.page.evaluate(() => quivelStudio.recordings.length);
      const started = await logCount(/recording started: /);
      await s.page.click('#record');
      await waitFor('the recording to start', async () => await logCount(/recording started: /) > started);
      const run = await s.page.evaluate(() => {
        window.loseStudioContext = quivelPage.module.canvas.getContext('webgl').getExtension('WEBGL_lose_context');
        loseStudioContext.loseContext();
        return quivelPage.run;
      });
      await waitFor('the page to say so', async () => /context was lost/.test((await s.state()).status));
      const lostLog = (await s.state()).log;
      expect(/the picture's WebGL context was lost: the recording ends here\nrecording stopped: [^\n]+, \d+ ticks\n/.test(lostLog),
             'the log ends:\n' + lostLog.slice(-300));
      const ended = await waitFor('the recording handed over', () => s.page.evaluate(n => quivelStudio.recordings[n], recordings));
      expect(/^end \d+ \d+/m.test(ended.text), 'the recording has no end line:\n' + ended.text.slice(-200));
      await s.page.evaluate(() => loseStudioContext.restoreContext());
      await waitFor('the next run\'s ticks', async () =>
        (await s.page.evaluate(() => quivelPage.run)) === run + 1 && (await s.state()).ticks >= 5);
      await sleep(500);
      const after = await s.page.evaluate(() => ({
        ks: document.getElementById('ks-value').value, mlf: document.getElementById('mlf-value').value,
        grabk: document.getElementById('grabk-value').value,
        box: document.getElementById('config-text').value, status: document.getElementById('status').textContent,
        recording: quivelPage.module._quivel_studio_recording(quivelPage.module.studioHandle)}));
      expect(after.ks === '0.12' && after.mlf === '1.01' && after.grabk === '0.1',
             `KS ${after.ks}, MLF ${after.mlf}, GRABK ${after.grabk} after the restore`);
      expect(after.box === pasted.replace(/^KS .*$/m, 'KS 0.12'), 'the text box holds:\n' + after.box);
      expect(after.recording === 0, 'a recording runs in the new run');
      // Back to the shipped file for the checks that follow.
      await s.page.$eval('#config-text', (box, value) => { box.value = value; }, shipped);
      await s.page.click('#apply-config');
      await logSays(/reloaded, /);
      // A file without GRABK and GRABD gives the grab's spring its defaults,
      // as it gives every other value the file leaves out.
      await waitFor('the reload\'s grab spring', () => s.page.evaluate(() =>
        document.getElementById('grabk-value').value === '0.05' &&
        document.getElementById('grabd-value').value === '0.05'));
      return `KS ${after.ks}, MLF ${after.mlf}, GRABK ${after.grabk}; ${after.status}`;
    });
    await check('the studio\'s page ran without a page error', async () => {
      expect(s.errors.length === 0, 'page errors: ' + s.errors.join('; '));
    });
  } finally {
    await s.page.close();
    await browserSession.send('Browser.setDownloadBehavior', {behavior: 'default'});
  }
}

// A phone's screen, 390 x 844 CSS pixels at 3 device pixels each, with touch.
async function phoneChecks(browser) {
  const phone = await QuivelPage.open(browser, baseUrl + '/index.html',
      {width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true});
  const width = () => phone.canvasBox().then(c => c.width);
  try {
    await check('a 390 x 844 phone screen shows the whole picture, 4:3, at 3 device pixels a pixel', async () => {
      await waitFor('the first tick', async () => (await phone.state()).ticks >= 1);
      const c = await waitFor('the canvas to draw at its shown size', async () => {
        const box = await phone.canvasBox();
        return box.width === Math.round(box.w * 3) ? box : null;
      });
      const page = await phone.page.evaluate(() => ({scroll: document.documentElement.scrollWidth, inner: innerWidth}));
      const figures = `shown ${c.w.toFixed(1)} x ${c.h.toFixed(1)} at (${c.x}, ${c.y}), drawn ${c.width} x ${c.height}; ` +
          `page ${page.scroll} wide in a ${page.inner} viewport`;
      expect(page.inner === 390 && page.scroll <= 390, 'the page is wider than the phone: ' + figures);
      expect(c.x >= 0 && c.x + c.w <= 390 && c.y >= 0 && c.y + c.h <= 844, 'the picture is cut: ' + figures);
      expect(Math.abs(c.w / c.h - 4 / 3) < 0.01 && c.height === Math.round(c.h * 3), 'not 4:3: ' + figures);
      const shot = await phone.screenshot();
      const ball = pic.ballPixels(shot);
      const middle = pic.centroid(ball, shot.width);
      expect(ball.size > 2000 * 1.8 && Math.abs(middle.x - shot.width / 2) < shot.width / 10,
             `${ball.size} ball pixels around x ${middle.x.toFixed(0)} of ${shot.width}`);
      return figures;
    });

    await check('a finger held on the push button "up" moves the ball up', async () => {
      const shotWidth = await width();
      const before = pic.centroid(pic.ballPixels(await phone.screenshot()), shotWidth);
      const after = await phone.repeatUntil(() => phone.touchButton('#push-up', 500), 'the ball to rise',
          s => before.y - pic.centroid(pic.ballPixels(s), shotWidth).y > 8);
      return `centroid y ${before.y.toFixed(1)} -> ${pic.centroid(pic.ballPixels(after), shotWidth).y.toFixed(1)}`;
    });
  } finally {
    await phone.page.close();
  }
}

main().catch(error => {
  failed++;
  console.log('FAIL the harness: ' + (error.stack || error));
}).finally(() => {
  console.log(`${passed} passed, ${failed} failed`);
  process.exitCode = failed === 0 ? 0 : 1;
});
