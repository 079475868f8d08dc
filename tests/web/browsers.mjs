// One async interface over three browser engines for the web tests:
// Chromium (DevTools protocol) and Firefox ESR (WebDriver BiDi) through puppeteer-core,
// WebKitGTK through WebKitWebDriver (WebDriver classic, spoken with fetch below).
//
//   const b = await OpenBrowser('chromium' | 'firefox' | 'webkit', { width, height, deviceScaleFactor, zoom, forcedColors });
//
// width x height is the screen the page sees as screen.width x screen.height, in CSS pixels;
// the viewport is made as large as the engine allows within it (b.viewport tells). zoom is the
// browser's own page zoom (Ctrl +), set in its profile before it starts. forcedColors: true opens
// it in forced colours (a high-contrast theme), where it can.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import fsp from 'node:fs/promises';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import puppeteer, { KnownDevices } from 'puppeteer-core';

export const Engines = ['chromium', 'firefox', 'webkit'];

// What each engine can be asked for, known before a browser is opened.
export const Capabilities = {
  chromium: { canScale: true, canZoom: true, canForceColors: true },
  firefox: { canScale: true, canZoom: true, canForceColors: true },
  // WebKitGTK has no forced colours mode: no setting or driver command turns one on.
  webkit: { canScale: true, canZoom: false, canForceColors: false },
};

const defaultPaths = {
  chromium: process.env.VORLANT_CHROMIUM ?? FindOnPath(['chromium', 'chromium-browser', 'google-chrome']),
  firefox: process.env.VORLANT_FIREFOX ?? FindOnPath(['firefox-esr', 'firefox']),
  webkitDriver: process.env.VORLANT_WEBKIT_DRIVER ?? FindOnPath(['WebKitWebDriver']),
  miniBrowser:
    process.env.VORLANT_MINIBROWSER ??
    [
      '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser',
      '/usr/lib/aarch64-linux-gnu/webkit2gtk-4.1/MiniBrowser',
      '/usr/libexec/webkit2gtk-4.1/MiniBrowser',
    ].find((file) => fs.existsSync(file)),
};

function FindOnPath(names) {
  for (const name of names) {
    for (const folder of (process.env.PATH ?? '').split(path.delimiter)) {
      const file = path.join(folder, name);
      if (folder && fs.existsSync(file)) return file;
    }
  }
  return undefined;
}

export async function OpenBrowser(engine, { width = 1024, height = 768, deviceScaleFactor = 1, zoom = 1, forcedColors = false, launchTimeoutMs = 60000 } = {}) {
  if (!Engines.includes(engine)) throw new Error(`unknown engine '${engine}', expected one of ${Engines.join(', ')}`);
  if (!Number.isInteger(width) || !Number.isInteger(height) || width <= 0 || height <= 0) {
    throw new Error(`screen size must be positive integers, got ${width} x ${height}`);
  }
  if (deviceScaleFactor !== 1 && deviceScaleFactor !== 2) throw new Error(`deviceScaleFactor must be 1 or 2, got ${deviceScaleFactor}`);
  if (deviceScaleFactor !== 1 && !Capabilities[engine].canScale) {
    throw new Error(`${engine} cannot be opened at devicePixelRatio ${deviceScaleFactor} here`);
  }
  if (zoom !== 1 && !(zoom > 0 && Capabilities[engine].canZoom)) throw new Error(`${engine} cannot be opened at a zoom of ${zoom} here`);
  if (forcedColors && !Capabilities[engine].canForceColors) throw new Error(`${engine} has no forced colours here`);
  const options = { width, height, deviceScaleFactor, zoom, forcedColors, launchTimeoutMs };
  const browser = engine === 'webkit' ? await OpenWebKit(options) : await OpenPuppeteer(engine, options);
  browser.engine = engine;
  browser.canScale = Capabilities[engine].canScale;
  return browser;
}

// ---------------------------------------------------------------------------------------------
// Shared pieces

// Source of an expression that yields the value of `code` (a function, the source of one, or an
// expression) called with `args`; awaited, and made JSON-able so every engine returns the same.
function CallSource(code, args) {
  const source = typeof code === 'function' ? code.toString() : String(code);
  return `(async () => {
    const value = (${source});
    const result = await (typeof value === 'function' ? value.apply(null, ${JSON.stringify(args)}) : value);
    return result === undefined ? null : JSON.parse(JSON.stringify(result));
  })()`;
}

async function WaitFor(evaluate, predicate, timeoutMs = 10000, pollMs = 50) {
  const deadline = Date.now() + timeoutMs;
  let last;
  for (;;) {
    last = await evaluate(predicate);
    if (last) return last;
    if (Date.now() >= deadline) {
      const source = typeof predicate === 'function' ? predicate.toString() : String(predicate);
      throw new Error(`waitFor: still ${JSON.stringify(last)} after ${timeoutMs} ms: ${source}`);
    }
    await new Promise((resolve) => setTimeout(resolve, pollMs));
  }
}

// The centre of the first element matching selector, in viewport CSS pixels, after scrolling it into view.
const centreSource = (selector) => `(() => {
  const element = document.querySelector(${JSON.stringify(selector)});
  if (!element) return null;
  element.scrollIntoView({ block: 'center', inline: 'center' });
  const rect = element.getBoundingClientRect();
  return { x: rect.left + rect.width / 2, y: rect.top + rect.height / 2 };
})()`;

async function Centre(evaluate, selector) {
  const centre = await evaluate(centreSource(selector));
  if (!centre) throw new Error(`no element matches ${selector}`);
  return centre;
}

const dragSteps = 5;

// Process groups and profiles that must not outlive this node process, even when a test
// throws past close() or node is stopped by a signal.
const children = new Set();
const profiles = new Set();
process.on('exit', () => {
  for (const child of children) KillGroup(child);
  for (const profile of profiles) fs.rmSync(profile, { recursive: true, force: true });
});
// A signal ends node without 'exit'; puppeteer's handlers are off (its SIGTERM one closes the
// browser and leaves node running), so these stand for them.
for (const [signal, number] of [['SIGINT', 2], ['SIGTERM', 15], ['SIGHUP', 1]]) {
  process.on(signal, () => {
    if (process.listenerCount(signal) === 1) process.exit(128 + number);
  });
}

function KillGroup(child) {
  try {
    process.kill(-child.pid, 'SIGKILL');
  } catch {
    // already gone
  }
}

async function StopChild(child, graceMs = 2000) {
  if (!children.has(child)) return;
  children.delete(child);
  if (child.exitCode !== null || child.signalCode !== null) {
    KillGroup(child); // helpers it left in its group
    return;
  }
  const exited = new Promise((resolve) => child.once('exit', resolve));
  try {
    process.kill(-child.pid, 'SIGTERM');
  } catch {
    return;
  }
  const timer = setTimeout(() => KillGroup(child), graceMs);
  await exited;
  clearTimeout(timer);
  KillGroup(child);
}

// Started in a process group of its own, so that stopping it stops what it started.
function SpawnGroup(command, args, options) {
  const child = spawn(command, args, { ...options, detached: true });
  children.add(child);
  child.once('exit', () => {
    if (child.exitCode !== null) children.delete(child);
  });
  return child;
}

async function MakeProfile(engine) {
  const profile = await fsp.mkdtemp(path.join(os.tmpdir(), `vorlant-${engine}-`));
  profiles.add(profile);
  return profile;
}

async function RemoveProfile(profile) {
  await fsp.rm(profile, { recursive: true, force: true, maxRetries: 3 });
  profiles.delete(profile);
}

// ---------------------------------------------------------------------------------------------
// Chromium and Firefox through puppeteer-core

const noSignalHandlers = { handleSIGINT: false, handleSIGTERM: false, handleSIGHUP: false };

async function OpenPuppeteer(engine, { width, height, deviceScaleFactor, zoom, forcedColors, launchTimeoutMs }) {
  const profile = await MakeProfile(engine);
  let browser;
  try {
    if (engine === 'chromium') {
      // The default page zoom of the profile, as its settings page writes it: a level of 1.2 ** level.
      await fsp.mkdir(path.join(profile, 'Default'));
      await fsp.writeFile(path.join(profile, 'Default', 'Preferences'),
        JSON.stringify({ partition: { default_zoom_level: { x: Math.log(zoom) / Math.log(1.2) } } }));
      if (!defaultPaths.chromium) throw new Error('chromium not found on PATH (or set VORLANT_CHROMIUM)');
      const args = [
        '--disable-background-networking',
        '--disable-component-update',
        '--disable-sync',
        '--no-first-run',
        '--disable-quic',
        '--disable-gpu',
        // Even with the flags above it looks up Google's hosts (accounts, clients2): no name resolves.
        '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE localhost, EXCLUDE 127.0.0.1',
        // Headless Chromium's screen is 800x600 unless told; the size is in device pixels.
        `--screen-info={${width * deviceScaleFactor}x${height * deviceScaleFactor} devicePixelRatio=${deviceScaleFactor}}`,
        `--window-size=${width},${height}`,
        // Without it the headless window keeps 87 px of its height for a toolbar nobody sees.
        '--start-fullscreen',
      ];
      if (process.getuid?.() === 0) args.push('--no-sandbox');
      browser = await puppeteer.launch({
        executablePath: defaultPaths.chromium,
        headless: true,
        userDataDir: profile,
        args,
        defaultViewport: null,
        timeout: launchTimeoutMs,
        ...noSignalHandlers,
      });
    } else {
      if (!defaultPaths.firefox) throw new Error('firefox-esr not found on PATH (or set VORLANT_FIREFOX)');
      browser = await puppeteer.launch({
        browser: 'firefox',
        executablePath: defaultPaths.firefox,
        headless: true,
        userDataDir: profile,
        defaultViewport: null,
        timeout: launchTimeoutMs,
        ...noSignalHandlers,
        extraPrefsFirefox: {
          'layout.css.devPixelsPerPx': String(deviceScaleFactor),
          // The system's text scale, which Firefox applies as its full zoom (of every page).
          'ui.textScaleFactor': Math.round(zoom * 100),
          'browser.display.os-zoom-behavior': 1,
          // Release builds ignore puppeteer's dummy settings server and look up Mozilla's hosts:
          // every name resolves to 127.0.0.1, as in Firefox's own test runs.
          'network.dns.native-is-localhost': true,
          // Its lookups of HTTPS records go past the line above.
          'network.dns.native_https_query': false,
          'network.dns.use_https_rr_as_altsvc': false,
          // Never the page's colours but the user's: forced colours, as a high-contrast theme gives.
          ...(forcedColors ? { 'browser.display.document_color_use': 2 } : {}),
        },
        env: {
          ...process.env,
          // Firefox wants a writable HOME, even with a profile of its own.
          HOME: profile,
          // The headless screen, in device pixels.
          MOZ_HEADLESS_WIDTH: String(width * deviceScaleFactor),
          MOZ_HEADLESS_HEIGHT: String(height * deviceScaleFactor),
        },
      });
    }
  } catch (error) {
    await RemoveProfile(profile);
    throw error;
  }
  // puppeteer starts the browser in a process group of its own.
  const browserProcess = browser.process();
  children.add(browserProcess);
  let page = (await browser.pages())[0] ?? (await browser.newPage());
  if (engine === 'firefox') {
    // Firefox's first tab never has the focus (no focus events, :focus never matches, as in a
    // window in the background); a tab opened after it has.
    const first = page;
    page = await browser.newPage();
    await first.close();
    // The headless window keeps part of its height for a toolbar; the viewport takes the screen.
    // Zoomed, the screen is smaller in CSS pixels, and a ratio given would undo the zoom.
    if (zoom === 1) await page.setViewport({ width, height, deviceScaleFactor });
    else await page.setViewport({ width: Math.round(width / zoom), height: Math.round(height / zoom) });
  }

  const evaluate = (code, ...args) => page.evaluate(CallSource(code, args));
  let cdp;
  const Session = async () => (cdp ??= await page.createCDPSession());
  // Chromium's emulated forced colours force the page's colours too, for as
  // long as the session lasts.
  if (forcedColors && engine === 'chromium') {
    await (await Session()).send('Emulation.setEmulatedMedia', { features: [{ name: 'forced-colors', value: 'active' }] });
  }
  let closed = false;
  // Shift held around a pointer's or a finger's action.
  const WithShift = async (shift, action) => {
    if (shift) await page.keyboard.down('Shift');
    try {
      await action();
    } finally {
      if (shift) await page.keyboard.up('Shift');
    }
  };
  return {
    width,
    height,
    deviceScaleFactor,
    zoom,
    get viewport() {
      return evaluate(() => ({ width: innerWidth, height: innerHeight }));
    },
    page, // the puppeteer Page, for what the adapter does not cover
    async goto(url) {
      await page.goto(url, { waitUntil: 'load' });
    },
    evaluate,
    waitFor: (predicate, timeoutMs) => WaitFor(evaluate, predicate, timeoutMs),
    async type(text) {
      await page.keyboard.type(text);
    },
    async press(key, { ctrl = false, shift = false } = {}) {
      if (ctrl) await page.keyboard.down('Control');
      if (shift) await page.keyboard.down('Shift');
      try {
        await page.keyboard.press(key);
      } finally {
        if (shift) await page.keyboard.up('Shift');
        if (ctrl) await page.keyboard.up('Control');
      }
    },
    async click(selector) {
      const { x, y } = await Centre(evaluate, selector);
      await page.mouse.click(x, y);
    },
    // A click at a point of the viewport, without scrolling anything first.
    async clickAt(x, y, { shift = false } = {}) {
      await WithShift(shift, () => page.mouse.click(x, y));
    },
    // The page's viewport in CSS pixels at a pixel ratio, the screen left as
    // it is unless screenWidth and screenHeight are given (CSS pixels).
    async setViewport({ width: w, height: h, deviceScaleFactor: ratio = 1, screenWidth, screenHeight }) {
      if (engine === 'firefox') {
        if (screenWidth !== undefined) throw new Error('firefox: the screen cannot be changed here');
        await page.setViewport({ width: w, height: h, deviceScaleFactor: ratio });
        return;
      }
      const session = await Session();
      await session.send('Emulation.setTouchEmulationEnabled', { enabled: false });
      await session.send('Emulation.setDeviceMetricsOverride', {
        width: w, height: h, deviceScaleFactor: ratio, mobile: false,
        ...(screenWidth !== undefined ? { screenWidth, screenHeight } : {}),
      });
    },
    // A phone or tablet of puppeteer's KnownDevices, or a viewport of the
    // same form: its viewport, which is its screen, its pixel ratio, touch
    // and a mobile viewport.
    async emulate(device) {
      if (engine !== 'chromium') throw new Error(`${engine}: no device emulation here`);
      const viewport = typeof device === 'string' ? KnownDevices[device].viewport : device;
      const { width: w, height: h, deviceScaleFactor: ratio, isMobile, hasTouch, isLandscape } = viewport;
      const session = await Session();
      await session.send('Emulation.setDeviceMetricsOverride', {
        width: w, height: h, deviceScaleFactor: ratio, mobile: isMobile, screenWidth: w, screenHeight: h,
        screenOrientation: isLandscape ? { type: 'landscapePrimary', angle: 90 } : { type: 'portraitPrimary', angle: 0 },
      });
      await session.send('Emulation.setTouchEmulationEnabled', { enabled: hasTouch, maxTouchPoints: 5 });
    },
    // A finger: a tap on an element's centre, or a drag of it by dx, dy.
    async tap(selector) {
      const { x, y } = await Centre(evaluate, selector);
      await page.touchscreen.tap(x, y);
    },
    async tapAt(x, y, { shift = false } = {}) {
      if (engine !== 'chromium') throw new Error(`${engine}: no touch here`);
      await WithShift(shift, () => page.touchscreen.tap(x, y));
    },
    async touchDrag(selector, dx, dy) {
      const { x, y } = await Centre(evaluate, selector);
      await page.touchscreen.touchStart(x, y);
      for (let step = 1; step <= dragSteps; step++) {
        await page.touchscreen.touchMove(x + (dx * step) / dragSteps, y + (dy * step) / dragSteps);
      }
      await page.touchscreen.touchEnd();
    },
    async drag(selector, dx, dy) {
      const { x, y } = await Centre(evaluate, selector);
      await page.mouse.move(x, y);
      await page.mouse.down();
      for (let step = 1; step <= dragSteps; step++) {
        await page.mouse.move(x + (dx * step) / dragSteps, y + (dy * step) / dragSteps);
      }
      await page.mouse.up();
    },
    async screenshot() {
      return Buffer.from(await page.screenshot({ type: 'png' }));
    },
    async close() {
      if (closed) return;
      closed = true;
      const timer = setTimeout(() => browserProcess?.kill('SIGKILL'), 5000);
      try {
        await browser.close();
      } catch {
        browserProcess?.kill('SIGKILL');
      } finally {
        clearTimeout(timer);
        await StopChild(browserProcess);
        await RemoveProfile(profile);
      }
    },
  };
}

// ---------------------------------------------------------------------------------------------
// WebKitGTK: MiniBrowser in automation mode under a private Xvfb, driven by WebKitWebDriver.

// Starts Xvfb on the first free display (-displayfd writes its number) and resolves to it.
async function StartXvfb(width, height, timeoutMs) {
  const child = SpawnGroup('Xvfb', ['-displayfd', '3', '-screen', '0', `${width}x${height}x24`, '-nolisten', 'tcp', '-nolock'], {
    stdio: ['ignore', 'ignore', 'pipe', 'pipe'],
  });
  let errors = '';
  child.stderr.on('data', (data) => (errors += data));
  const display = await new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error(`Xvfb gave no display within ${timeoutMs} ms: ${errors}`)), timeoutMs);
    child.stdio[3].on('data', (data) => {
      text += data;
      if (text.includes('\n')) {
        clearTimeout(timer);
        resolve(`:${text.trim()}`);
      }
    });
    child.once('error', (error) => {
      clearTimeout(timer);
      reject(error);
    });
    child.once('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`Xvfb exited (${code}): ${errors}`));
    });
  });
  child.stderr.removeAllListeners('data');
  child.stderr.resume();
  return { child, display };
}

async function FreePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// WebDriver's key codes for the keys a terminal page cares about.
const webDriverKeys = {
  Enter: '\uE007',
  Backspace: '\uE003',
  Tab: '\uE004',
  Escape: '\uE00C',
  Delete: '\uE017',
  Home: '\uE011',
  End: '\uE010',
  ArrowLeft: '\uE012',
  ArrowUp: '\uE013',
  ArrowRight: '\uE014',
  ArrowDown: '\uE015',
  PageUp: '\uE00E',
  PageDown: '\uE00F',
  Control: '\uE009',
  Shift: '\uE008',
};

function WebDriverKey(key) {
  if (webDriverKeys[key]) return webDriverKeys[key];
  if ([...key].length === 1) return key;
  throw new Error(`press: no WebDriver code for key '${key}'`);
}

async function OpenWebKit({ width, height, deviceScaleFactor, zoom, launchTimeoutMs }) {
  if (!defaultPaths.webkitDriver) throw new Error('WebKitWebDriver not found on PATH (or set VORLANT_WEBKIT_DRIVER)');
  if (!defaultPaths.miniBrowser) throw new Error('MiniBrowser of webkit2gtk-4.1 not found (or set VORLANT_MINIBROWSER)');
  const profile = await MakeProfile('webkit');
  const started = [];
  let session;
  let base;
  const stopAll = async () => {
    if (session) {
      // Ends MiniBrowser; the process groups below take whatever it leaves.
      await fetch(`${base}/session/${session}`, { method: 'DELETE', signal: AbortSignal.timeout(5000) }).catch(() => {});
      session = undefined;
    }
    for (const child of started.reverse()) await StopChild(child);
    await RemoveProfile(profile);
  };
  try {
    // GDK_SCALE=2 doubles every CSS pixel on an X screen of twice the size.
    const xvfb = await StartXvfb(width * deviceScaleFactor, height * deviceScaleFactor, launchTimeoutMs);
    started.push(xvfb.child);
    const env = {
      ...process.env,
      DISPLAY: xvfb.display,
      // A fresh, empty place for everything WebKit and GTK would keep.
      HOME: profile,
      XDG_CONFIG_HOME: path.join(profile, 'config'),
      XDG_CACHE_HOME: path.join(profile, 'cache'),
      XDG_DATA_HOME: path.join(profile, 'data'),
      XDG_RUNTIME_DIR: profile,
      // With no bus, GTK autolaunches one whose portals and accessibility bus outlive the test.
      DBUS_SESSION_BUS_ADDRESS: 'disabled:',
      GTK_USE_PORTAL: '0',
      GDK_BACKEND: 'x11',
      GDK_SCALE: String(deviceScaleFactor),
      GDK_DPI_SCALE: '1',
      // No accessibility bridge: nothing here reads it.
      NO_AT_BRIDGE: '1',
      // Software rendering; there is no GPU under Xvfb.
      LIBGL_ALWAYS_SOFTWARE: '1',
    };
    delete env.WAYLAND_DISPLAY;
    let driver;
    let output = '';
    for (let attempt = 0; ; attempt++) {
      // The driver cannot report a port of its own choosing; a port found free may be taken meanwhile.
      const port = await FreePort();
      driver = SpawnGroup(defaultPaths.webkitDriver, [`--port=${port}`, '--host=127.0.0.1'], {
        env,
        stdio: ['ignore', 'pipe', 'pipe'],
      });
      started.push(driver);
      driver.stdout.on('data', (data) => (output += data));
      driver.stderr.on('data', (data) => (output += data));
      base = `http://127.0.0.1:${port}`;
      if (await WaitForDriver(base, driver, 10000)) break;
      await StopChild(driver);
      if (attempt === 2) throw new Error(`WebKitWebDriver did not answer: ${output}`);
    }
    const created = await WebDriverCall(base, 'POST', '/session', {
      capabilities: {
        alwaysMatch: {
          browserName: 'MiniBrowser',
          // MiniBrowser's toolbar takes 38 px of the viewport unless it is full screen.
          'webkitgtk:browserOptions': { binary: defaultPaths.miniBrowser, args: ['--automation', '--full-screen'] },
        },
      },
    }, launchTimeoutMs);
    session = created.sessionId;
    // No window manager runs under Xvfb to place the window.
    await WebDriverCall(base, 'POST', `/session/${session}/window/rect`, { x: 0, y: 0, width, height });
  } catch (error) {
    await stopAll();
    throw error;
  }

  const call = (method, route, body, timeoutMs) => WebDriverCall(base, method, `/session/${session}${route}`, body, timeoutMs);
  const evaluate = (code, ...args) => call('POST', '/execute/sync', { script: `return ${CallSource(code, args)};`, args: [] });
  const keyActions = async (keys) => call('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions: keys }] });
  const pointerActions = async (moves) => {
    await call('POST', '/actions', {
      actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: moves }],
    });
  };
  const at = (x, y, duration = 0) => ({ type: 'pointerMove', origin: 'viewport', x: Math.round(x), y: Math.round(y), duration });
  let closed = false;
  return {
    width,
    height,
    deviceScaleFactor,
    zoom,
    get viewport() {
      return evaluate(() => ({ width: innerWidth, height: innerHeight }));
    },
    async goto(url) {
      await call('POST', '/url', { url });
    },
    evaluate,
    waitFor: (predicate, timeoutMs) => WaitFor(evaluate, predicate, timeoutMs),
    async type(text) {
      const keys = [];
      for (const character of text) {
        const value = character === '\n' ? webDriverKeys.Enter : character;
        keys.push({ type: 'keyDown', value }, { type: 'keyUp', value });
      }
      if (keys.length) await keyActions(keys);
    },
    async press(key, { ctrl = false, shift = false } = {}) {
      const value = WebDriverKey(key);
      const keys = [];
      if (ctrl) keys.push({ type: 'keyDown', value: webDriverKeys.Control });
      if (shift) keys.push({ type: 'keyDown', value: webDriverKeys.Shift });
      keys.push({ type: 'keyDown', value }, { type: 'keyUp', value });
      if (shift) keys.push({ type: 'keyUp', value: webDriverKeys.Shift });
      if (ctrl) keys.push({ type: 'keyUp', value: webDriverKeys.Control });
      await keyActions(keys);
    },
    async click(selector) {
      const { x, y } = await Centre(evaluate, selector);
      await pointerActions([at(x, y), { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }]);
    },
    // Shift, when held, is a key source pressed in the same ticks as the pointer's.
    async clickAt(x, y, { shift = false } = {}) {
      const clicks = [at(x, y), { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }];
      if (!shift) {
        await pointerActions(clicks);
        return;
      }
      const pause = { type: 'pause', duration: 0 };
      await call('POST', '/actions', {
        actions: [
          { type: 'key', id: 'keyboard', actions: [{ type: 'keyDown', value: webDriverKeys.Shift }, pause, pause, { type: 'keyUp', value: webDriverKeys.Shift }] },
          { type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [...clicks, pause] },
        ],
      });
    },
    // The browser's window, as the viewport; the pixel ratio and the
    // screen are fixed when WebKit starts (GDK_SCALE, the X screen).
    async setViewport({ width: w, height: h, deviceScaleFactor: ratio = deviceScaleFactor, screenWidth }) {
      if (ratio !== deviceScaleFactor || screenWidth !== undefined) {
        throw new Error('webkit: the pixel ratio and the screen are fixed when it starts');
      }
      await call('POST', '/window/rect', { x: 0, y: 0, width: w, height: h });
    },
    async emulate() {
      throw new Error('webkit: no device emulation here');
    },
    async drag(selector, dx, dy) {
      const { x, y } = await Centre(evaluate, selector);
      const moves = [at(x, y), { type: 'pointerDown', button: 0 }];
      for (let step = 1; step <= dragSteps; step++) moves.push(at(x + (dx * step) / dragSteps, y + (dy * step) / dragSteps, 20));
      moves.push({ type: 'pointerUp', button: 0 });
      await pointerActions(moves);
    },
    async screenshot() {
      return Buffer.from(await call('GET', '/screenshot'), 'base64');
    },
    async close() {
      if (closed) return;
      closed = true;
      await stopAll();
    },
  };
}

async function WaitForDriver(base, driver, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    if (driver.exitCode !== null || driver.signalCode !== null) return false;
    try {
      const response = await fetch(`${base}/status`, { signal: AbortSignal.timeout(1000) });
      if (response.ok) return true;
    } catch {
      // not listening yet
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  return false;
}

async function WebDriverCall(base, method, route, body, timeoutMs = 30000) {
  const response = await fetch(base + route, {
    method,
    headers: body === undefined ? {} : { 'Content-Type': 'application/json; charset=utf-8' },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(timeoutMs),
  });
  const text = await response.text();
  let reply;
  try {
    reply = JSON.parse(text);
  } catch {
    throw new Error(`WebDriver ${method} ${route}: HTTP ${response.status}: ${text}`);
  }
  if (!response.ok || reply.value?.error) {
    throw new Error(`WebDriver ${method} ${route}: ${reply.value?.error}: ${reply.value?.message ?? text}`);
  }
  return reply.value;
}
