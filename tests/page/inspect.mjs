// Loads a page in headless chromium through the DevTools protocol (over a
// pipe: no port, no network) and checks it as a reader would see it:
//   - it loads without an exception, a console error, a failed request or
//     a request to anything but the page itself;
//   - every plot (figure) holds an SVG element drawn with a nonzero size,
//     and the page has as many drawn SVGs as the count given;
//   - at a phone's width (375 px) the page does not scroll sideways and
//     every plot still fits the screen;
//   - its screenshots (desktop and phone) are not blank: they hold many
//     colours, and dark pixels (text and lines) as well as light ones;
//   - with MAX_HEIGHT given: at 1280 px wide, with every <details> closed,
//     the page is at most MAX_HEIGHT px tall, and at 375 px every text of
//     every plot is at least 9 CSS px tall (its font size times the scale
//     the page draws the plot at).
// Usage: node inspect.mjs CHROMIUM PAGE.html SVG_COUNT SCREENSHOT_PREFIX [MAX_HEIGHT]
// Prints one line per finding and exits 1 when there is one.
import { spawn } from 'node:child_process';
import { mkdtempSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { inflateSync } from 'node:zlib';

const [chromium, pageFile, svgCount, shotPrefix, maxHeight] = process.argv.slice(2);
// Smallest text of a plot on a phone, CSS px.
const kMinTextPx = 9;
const url = pathToFileURL(resolve(pageFile)).href;
const profile = mkdtempSync(join(tmpdir(), 'quintrel-chromium-'));
const findings = [];
// Seconds the whole check may take before it counts as a failure.
const kLimitSeconds = 120;

const browser = spawn(chromium, [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--disable-extensions', '--hide-scrollbars', `--user-data-dir=${profile}`,
  '--remote-debugging-pipe', 'about:blank',
], { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
let browserLog = '';
browser.stderr.on('data', (d) => { browserLog += d; });
const timer = setTimeout(() => finish(`no result within ${kLimitSeconds} s`), kLimitSeconds * 1000);

// The protocol: NUL-terminated JSON messages, fd 3 to the browser, fd 4 back.
const toBrowser = browser.stdio[3], fromBrowser = browser.stdio[4];
let nextId = 1, buffered = '';
const pending = new Map(), listeners = [];
fromBrowser.on('data', (chunk) => {
  buffered += chunk.toString('utf8');
  let end;
  while ((end = buffered.indexOf('\0')) >= 0) {
    const msg = JSON.parse(buffered.slice(0, end));
    buffered = buffered.slice(end + 1);
    if (msg.id && pending.has(msg.id)) {
      const { ok, fail, method } = pending.get(msg.id);
      pending.delete(msg.id);
      msg.error ? fail(new Error(`${method}: ${msg.error.message}`)) : ok(msg.result);
    } else {
      for (const l of listeners) l(msg);
    }
  }
});
function send(method, params = {}, sessionId) {
  const id = nextId++;
  toBrowser.write(JSON.stringify({ id, method, params, ...(sessionId ? { sessionId } : {}) }) + '\0');
  return new Promise((ok, fail) => pending.set(id, { ok, fail, method }));
}
function event(name) {
  return new Promise((ok) => listeners.push((m) => { if (m.method === name) ok(m.params); }));
}

function finish(error) {
  clearTimeout(timer);
  if (error) findings.push(error);
  for (const f of findings) console.log(`${pageFile}: ${f}`);
  if (findings.length && browserLog) console.log(browserLog.split('\n').slice(-5).join('\n'));
  // The profile goes once the browser is gone; its helper processes may
  // still be writing there for a moment, so a profile that cannot be
  // removed yet is left to the system's temporary files.
  const done = () => {
    try { rmSync(profile, { recursive: true, force: true, maxRetries: 5, retryDelay: 100 }); } catch {}
    process.exit(findings.length ? 1 : 0);
  };
  if (browser.exitCode !== null || browser.signalCode !== null) return done();
  browser.once('exit', done);
  setTimeout(done, 5000);
  try { browser.kill('SIGKILL'); } catch { done(); }
}

// ---- PNG: decode 8-bit RGB or RGBA, then count colours and dark pixels --
function pixels(png) {
  let at = 8, width = 0, height = 0, channels = 0;
  const idat = [];
  while (at < png.length) {
    const len = png.readUInt32BE(at), type = png.toString('ascii', at + 4, at + 8);
    const data = png.subarray(at + 8, at + 8 + len);
    if (type === 'IHDR') {
      width = data.readUInt32BE(0); height = data.readUInt32BE(4);
      if (data[8] !== 8) throw new Error(`PNG bit depth ${data[8]}`);
      channels = { 2: 3, 6: 4 }[data[9]];
      if (!channels) throw new Error(`PNG colour type ${data[9]}`);
    }
    if (type === 'IDAT') idat.push(data);
    at += 12 + len;
  }
  const raw = inflateSync(Buffer.concat(idat));
  const stride = width * channels, out = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    for (let x = 0; x < stride; x++) {
      const v = raw[y * (stride + 1) + 1 + x];
      const a = x >= channels ? out[y * stride + x - channels] : 0;
      const b = y > 0 ? out[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? out[(y - 1) * stride + x - channels] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const pred = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
      out[y * stride + x] = (v + pred) & 255;
    }
  }
  return { width, height, channels, out };
}

function checkShot(name, base64) {
  const png = Buffer.from(base64, 'base64');
  writeFileSync(`${shotPrefix}-${name}.png`, png);
  const { width, height, channels, out } = pixels(png);
  const colours = new Set();
  let dark = 0;
  for (let i = 0; i < width * height; i++) {
    const r = out[i * channels], g = out[i * channels + 1], b = out[i * channels + 2];
    colours.add((r << 16) | (g << 8) | b);
    if (r + g + b < 200) dark++;
  }
  // A blank or single-colour page has a handful of colours; text and
  // anti-aliased plot lines give hundreds.
  if (colours.size < 50) findings.push(`${name} screenshot nearly blank: ${colours.size} colours`);
  if (dark < 0.001 * width * height) findings.push(`${name} screenshot has almost no dark pixels (${dark})`);
}

async function main() {
  await send('Target.setDiscoverTargets', { discover: true });
  const { targetId } = await send('Target.createTarget', { url: 'about:blank' });
  const { sessionId } = await send('Target.attachToTarget', { targetId, flatten: true });
  listeners.push((m) => {
    if (m.sessionId !== sessionId) return;
    const p = m.params || {};
    if (m.method === 'Runtime.exceptionThrown') findings.push(`exception: ${p.exceptionDetails.text}`);
    if (m.method === 'Runtime.consoleAPICalled' && p.type === 'error') findings.push('console error');
    if (m.method === 'Log.entryAdded' && p.entry.level === 'error') findings.push(`error: ${p.entry.text} ${p.entry.url || ''}`);
    if (m.method === 'Network.loadingFailed') findings.push(`request failed: ${p.errorText}`);
    if (m.method === 'Network.requestWillBeSent' && p.request.url !== url) findings.push(`request to ${p.request.url}`);
  });
  for (const domain of ['Page', 'Runtime', 'Log', 'Network']) await send(`${domain}.enable`, {}, sessionId);
  await send('Emulation.setDeviceMetricsOverride', { width: 1000, height: 900, deviceScaleFactor: 1, mobile: false }, sessionId);
  const loaded = event('Page.loadEventFired');
  const nav = await send('Page.navigate', { url }, sessionId);
  if (nav.errorText) return finish(`not loaded: ${nav.errorText}`);
  await loaded;

  const measure = async () => (await send('Runtime.evaluate', {
    returnByValue: true,
    expression: `(() => {
      const figs = [...document.querySelectorAll('figure')];
      const svgs = [...document.querySelectorAll('figure svg')].map((s) => {
        const r = s.getBoundingClientRect();
        return { id: s.closest('figure').id, w: r.width, h: r.height, shapes: s.querySelectorAll('path,rect,line,polyline,circle,text').length };
      });
      return { figures: figs.length, svgs, scroll: document.documentElement.scrollWidth,
               view: window.innerWidth, title: document.title, h1: (document.querySelector('h1') || {}).textContent };
    })()`,
  }, sessionId)).result.value;

  const desk = await measure();
  if (!desk.title || !desk.h1) findings.push('no title or heading');
  if (desk.svgs.length !== Number(svgCount)) findings.push(`${desk.svgs.length} SVG plots drawn, ${svgCount} expected`);
  if (desk.figures !== desk.svgs.length) findings.push(`${desk.figures} plots, ${desk.svgs.length} of them drawn`);
  for (const s of desk.svgs) {
    if (!(s.w > 100 && s.h > 50)) findings.push(`plot ${s.id} drawn ${s.w} x ${s.h}`);
    if (s.shapes < 10) findings.push(`plot ${s.id} has ${s.shapes} shapes`);
  }
  const full = await send('Page.getLayoutMetrics', {}, sessionId);
  const height = Math.min(Math.ceil(full.cssContentSize.height), 16000);
  checkShot('desktop', (await send('Page.captureScreenshot', { format: 'png', captureBeyondViewport: true,
    clip: { x: 0, y: 0, width: 1000, height, scale: 1 } }, sessionId)).data);

  if (maxHeight) {
    await send('Emulation.setDeviceMetricsOverride', { width: 1280, height: 900, deviceScaleFactor: 1, mobile: false }, sessionId);
    // The height counts with every <details> closed, as the page comes.
    const open = (await send('Runtime.evaluate', {
      returnByValue: true,
      expression: `document.querySelectorAll('details[open]').length + ' of ' + document.querySelectorAll('details').length`,
    }, sessionId)).result.value;
    if (!open.startsWith('0 of ') || open === '0 of 0') findings.push(`details open when measured: ${open}`);
    const wide = await send('Page.getLayoutMetrics', {}, sessionId);
    const tall = Math.ceil(wide.cssContentSize.height);
    console.log(`${pageFile}: ${tall} px high at 1280 px`);
    if (tall > Number(maxHeight)) findings.push(`at 1280 px the page is ${tall} px high, more than ${maxHeight}`);
  }
  await send('Emulation.setDeviceMetricsOverride', { width: 375, height: 740, deviceScaleFactor: 1, mobile: true }, sessionId);
  const phone = await measure();
  if (maxHeight) {
    const smallest = (await send('Runtime.evaluate', {
      returnByValue: true,
      expression: `(() => {
        let least = Infinity;
        for (const svg of document.querySelectorAll('figure svg')) {
          const box = svg.viewBox.baseVal, scale = box && box.width ? svg.getBoundingClientRect().width / box.width : 1;
          for (const t of svg.querySelectorAll('text'))
            if (t.textContent.trim()) least = Math.min(least, parseFloat(getComputedStyle(t).fontSize) * scale);
        }
        return least;
      })()`,
    }, sessionId)).result.value;
    console.log(`${pageFile}: smallest plot text ${smallest.toFixed(1)} px at 375 px`);
    if (!(smallest >= kMinTextPx)) findings.push(`at 375 px a plot's text is ${smallest} px tall, less than ${kMinTextPx}`);
  }
  if (phone.scroll > phone.view + 1) findings.push(`at 375 px the page is ${phone.scroll} px wide`);
  for (const s of phone.svgs)
    if (!(s.w > 100 && s.w <= phone.view && s.h > 30)) findings.push(`plot ${s.id} at 375 px drawn ${s.w} x ${s.h}`);
  checkShot('phone', (await send('Page.captureScreenshot', { format: 'png' }, sessionId)).data);
  console.log(`${pageFile}: ${desk.svgs.length} plots drawn, page ${height} px high`);
  await send('Browser.close').catch(() => {});
  finish();
}

main().catch((e) => finish(String(e)));
