// The console as a student uses it, in each engine of VORLANT_ENGINES (all
// three unless set): a selection made with a click and a Shift+click (or a
// tap and a Shift+tap) copied by CTRL-C without ending the run; the
// windows' centimetres at a real page zoom; the console brought into view
// on a page that scrolls (a phone held sideways, a narrow window, a zoomed
// page) unless the user has scrolled away; each line told once to a screen
// reader. Each test reports its figure as a diagnostic line.
//   node --test tests/web/console_use.test.mjs   (after the web build)
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { fileURLToPath } from 'node:url';
import { Capabilities, Engines, OpenBrowser } from './browsers.mjs';
import { Output, StartProgram, Type, WaitForClosingLine } from './pages.mjs';
import { ServeSiteForTests } from './serve.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const site = process.env.VORLANT_SITE ?? path.join(here, '../../build-web/site');
const engines = (process.env.VORLANT_ENGINES ?? Engines.join(',')).split(/[\s,]+/).filter(Boolean);
const Enter = { press: 'Enter' };

const NextFrames = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => resolve(true))));
const ConsoleAtEnd = () => {
  const panel = document.getElementById('console');
  return panel.scrollTop + panel.clientHeight >= panel.scrollHeight - 2;
};

const server = ServeSiteForTests(site);

// --- Selecting ---

// The viewport point before the log's first character (at its start) or
// of its last line's middle (at its end), the console scrolled there first.
function LogPoint(b, where) {
  return b.evaluate(async (where) => {
    const panel = document.getElementById('console');
    panel.scrollTop = where === 'start' ? 0 : panel.scrollHeight;
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    const log = document.getElementById('log');
    const walker = document.createTreeWalker(log, NodeFilter.SHOW_TEXT);
    let text = walker.nextNode();
    if (where === 'end') {
      for (let next = text; next; next = walker.nextNode()) if (next.data.trim()) text = next;
    }
    const range = document.createRange();
    if (where === 'start') {
      range.setStart(text, 0);
      range.setEnd(text, 1);
    } else {
      // The middle of the last line that has text.
      const end = text.data.trimEnd().length;
      const lineStart = text.data.lastIndexOf('\n', end - 1) + 1;
      const middle = Math.floor((lineStart + end) / 2);
      range.setStart(text, middle);
      range.setEnd(text, middle + 1);
    }
    // The first character's left edge, where the caret goes before it.
    const box = range.getClientRects()[0];
    return { x: where === 'start' ? box.left + 1 : box.left + box.width / 2, y: box.top + box.height / 2 };
  }, where);
}

// A copy's text as the page hands it over, on CTRL-C or the CTRL-C button.
const CatchCopies = () => {
  window.copiedText = null;
  document.addEventListener('copy', (event) => {
    window.copiedText = event.clipboardData.getData('text/plain');
  });
  Object.defineProperty(navigator.clipboard ?? {}, 'writeText', {
    configurable: true,
    value: (text) => Promise.resolve(void (window.copiedText = text)),
  });
  return true;
};

// What was copied and whether the run went on; the copy is the log's text
// from its start, through every line but part of the last.
async function AssertCopiedFromStart(b, t) {
  await b.waitFor(() => window.copiedText !== null || document.body.dataset.state === 'ended', 5000);
  const { copied, state, exitCode, log } = await b.evaluate(() => ({
    copied: window.copiedText,
    state: document.body.dataset.state,
    exitCode: document.body.dataset.exitCode ?? null,
    log: document.getElementById('log').textContent,
  }));
  t.diagnostic(`copied ${copied?.length ?? 0} characters; the run ${state === 'ended' ? `ended with ${exitCode}` : 'went on'}`);
  assert.equal(state, 'running', `the run ended with ${exitCode}`);
  const lastLine = log.trimEnd().lastIndexOf('\n') + 1;
  assert.ok(copied.length > lastLine && copied.length < log.length, `${copied.length} of ${log.length} characters copied`);
  assert.equal(copied, log.slice(0, copied.length));
}

// The bifurcation's long listing, from its start to its last line: `press`
// (x, y, shift) at the first character, then with Shift at the last line.
async function SelectTheLog(b, press) {
  await StartProgram(b, server.url, 'bifurcation');
  await WaitForClosingLine(b);
  await b.waitFor(ConsoleAtEnd, 5000);
  await b.evaluate(CatchCopies);
  const start = await LogPoint(b, 'start');
  await press(start.x, start.y, false);
  const end = await LogPoint(b, 'end');
  await press(end.x, end.y, true);
}

for (const engine of engines) {
  describe(`${engine}: selecting in the log`, { timeout: 300000 }, () => {
    let b;
    before(async () => {
      b = await OpenBrowser(engine, { width: 1024, height: 768, deviceScaleFactor: 1 });
    });
    after(async () => {
      await b?.close();
    });

    it('selects from a click to a Shift+click, and CTRL-C copies it without ending the run', async (t) => {
      await SelectTheLog(b, (x, y, shift) => b.clickAt(x, y, { shift }));
      await b.press('c', { ctrl: true });
      await AssertCopiedFromStart(b, t);
      // Nothing selected, CTRL-C ends the run as before.
      await b.evaluate(() => document.getSelection().removeAllRanges());
      await b.click('#typing');
      await b.press('c', { ctrl: true });
      await b.waitFor(() => document.body.dataset.state === 'ended', 5000);
      assert.equal(await b.evaluate(() => document.body.dataset.exitCode), '130');
    });

    it('selects from a tap to a Shift+tap, and the CTRL-C button copies it', {
      skip: engine !== 'chromium' && `${engine}: touch is emulated in Chromium only`,
    }, async (t) => {
      await b.emulate('iPad (gen 7) landscape');
      try {
        await SelectTheLog(b, (x, y, shift) => b.tapAt(x, y, { shift }));
        await b.tap('#key-c');
        await AssertCopiedFromStart(b, t);
      } finally {
        await b.setViewport({ width: 1024, height: 768, deviceScaleFactor: 1 });
      }
    });
  });
}

// --- Zoom ---

// The series' window of 20 cm at a 1920-pixel-wide screen: 20 * floor(1920 / 29).
const ZoomScreen = { width: 1920, height: 1080 };
const Zooms = [1, 1.25, 1.5];
let linuxAt1920;
function LinuxAt1920() {
  linuxAt1920 ??= JSON.parse(execFileSync('/usr/bin/python3', [path.join(here, 'linux_reference.py')], {
    input: JSON.stringify([{ name: 'series 3.7', program: 'series', input: '3.7\n', screenWidth: 1920, pictures: true }]),
    maxBuffer: 256 * 1024 * 1024,
  }))['series 3.7'];
  return linuxAt1920;
}

for (const engine of engines) {
  describe(`${engine} at a real page zoom`, { timeout: 300000 }, () => {
    for (const zoom of Zooms) {
      const skip = !Capabilities[engine].canZoom && `${engine}: its driver has no page zoom (WebKitWebDriver, MiniBrowser)`;
      it(`keeps the windows' device pixels and the Linux picture at ${zoom * 100} % on a 1920 screen`, { skip }, async (t) => {
        const linux = LinuxAt1920();
        const b = await OpenBrowser(engine, { ...ZoomScreen, zoom });
        try {
          assert.ok(Math.abs(await b.evaluate(() => devicePixelRatio) - zoom) < 0.001, 'the zoom was not taken');
          await StartProgram(b, server.url, 'series');
          await Type(b, ['3.7', Enter]);
          await WaitForClosingLine(b);
          assert.equal(await Output(b), linux.output);
          const found = await b.evaluate(() => {
            const canvas = document.querySelector('.window canvas');
            const { data } = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
            let rgb = '';
            for (let i = 0; i < data.length; i += 4) rgb += String.fromCharCode(data[i], data[i + 1], data[i + 2]);
            return { width: canvas.width, height: canvas.height, shown: canvas.getBoundingClientRect().width * devicePixelRatio, rgb: btoa(rgb) };
          });
          t.diagnostic(`the 20 cm window is ${found.width} x ${found.height} device pixels at ${zoom * 100} %`);
          assert.deepEqual([found.width, found.height], [linux.windows[0].width, linux.windows[0].height]);
          assert.ok(Math.abs(found.shown - found.width) < 0.5, `${found.width} pixels shown on ${found.shown}`);
          assert.ok(found.rgb === linux.windows[0].rgb, 'the picture differs from the Linux program\'s');
        } finally {
          await b.close();
        }
      });
    }
  });
}

// --- In view ---

// Pages where the console goes below the windows and the page scrolls.
const ScrollingPages = [
  { name: 'a phone held sideways, 568 x 320', device: 'iPhone SE landscape' },
  { name: 'a phone held sideways, 740 x 360', device: 'Galaxy S8 landscape' },
  {
    name: 'a phone held sideways, 915 x 412',
    device: { width: 915, height: 412, deviceScaleFactor: 2.625, isMobile: true, hasTouch: true, isLandscape: true },
  },
  { name: 'a 600 x 400 browser window', view: { width: 600, height: 400 } },
  { name: 'a page zoomed to 150 %', zoom: 1.5 },
];

function ScrollingPageSkip(engine, page) {
  if (page.device && engine !== 'chromium') return `${engine}: phones are emulated in Chromium only`;
  if (page.zoom && !Capabilities[engine].canZoom) return `${engine}: its driver has no page zoom (WebKitWebDriver, MiniBrowser)`;
  return false;
}

// The typing line and the log's last line, whole in the page's view.
const EndInView = () => {
  const height = document.documentElement.clientHeight;
  const width = document.documentElement.clientWidth;
  const inView = (box) => box.top >= -0.5 && box.bottom <= height + 0.5 && box.left >= -0.5 && box.right <= width + 0.5;
  const walker = document.createTreeWalker(document.getElementById('log'), NodeFilter.SHOW_TEXT);
  let last = null;
  for (let text = walker.nextNode(); text; text = walker.nextNode()) if (text.data.trim()) last = text;
  const lastCharacter = document.createRange();
  const end = last.data.trimEnd().length;
  lastCharacter.setStart(last, end - 1);
  lastCharacter.setEnd(last, end);
  return { typing: inView(document.getElementById('typing').getBoundingClientRect()), lastLine: inView(lastCharacter.getBoundingClientRect()) };
};

for (const engine of engines) {
  describe(`${engine}: the console in view on a page that scrolls`, { timeout: 600000 }, () => {
    for (const page of ScrollingPages) {
      it(`shows the end of the output once the windows are open, and stays where the user scrolls: ${page.name}`,
        { skip: ScrollingPageSkip(engine, page) }, async (t) => {
          const b = await OpenBrowser(engine, { width: 1024, height: 768, zoom: page.zoom ?? 1 });
          try {
            if (page.device) await b.emulate(page.device);
            if (page.view) await b.setViewport({ ...page.view, deviceScaleFactor: 1 });
            await StartProgram(b, server.url, 'histogram');
            assert.deepEqual(await b.evaluate(EndInView).then(({ typing }) => typing), true, 'the prompt is out of view');
            await Type(b, ['3.7', Enter]);
            await WaitForClosingLine(b);
            await b.evaluate(NextFrames);
            await b.waitFor(ConsoleAtEnd, 5000);
            const shown = await b.evaluate(EndInView);
            const side = await b.evaluate(() => document.getElementById('console').dataset.side);
            t.diagnostic(`console ${side}; with the windows open the typing line is ${shown.typing ? 'in view' : 'out of view'}, ` +
              `the last line ${shown.lastLine ? 'in view' : 'out of view'}`);
            assert.equal(side, 'below', 'the console is beside the windows: not a page that scrolls');
            assert.deepEqual([shown.typing, shown.lastLine], [true, true]);
            // Scrolled back to the windows, the page stays there while the
            // program takes a window's closing and waits again.
            await b.evaluate(() => window.scrollTo(0, 0));
            await b.evaluate(NextFrames);
            await b.evaluate(() => document.querySelector('.window[data-window="2"] .close').click());
            await b.waitFor(() => document.querySelectorAll('.window').length === 1, 5000);
            await b.evaluate(NextFrames);
            assert.equal(await b.evaluate(() => scrollY), 0, 'the page was scrolled away from where the user put it');
          } finally {
            await b.close();
          }
        });
    }
  });
}

// --- What a screen reader is told ---

for (const engine of engines) {
  describe(`${engine}: the live region`, { timeout: 300000 }, () => {
    let b;
    before(async () => {
      b = await OpenBrowser(engine, { width: 1024, height: 768, deviceScaleFactor: 1 });
    });
    after(async () => {
      await b?.close();
    });

    for (const program of ['series', 'histogram']) {
      it(`tells each line that is not the listing once: ${program}`, async (t) => {
        await StartProgram(b, server.url, program);
        await b.evaluate(() => {
          window.told = [document.getElementById('announcer').textContent];
          new MutationObserver(() => window.told.push(document.getElementById('announcer').textContent))
            .observe(document.getElementById('announcer'), { childList: true, characterData: true, subtree: true });
          return true;
        });
        await Type(b, ['3.7', Enter]);
        await WaitForClosingLine(b);
        await b.evaluate(NextFrames);
        const told = (await b.evaluate(() => window.told)).filter(Boolean).flatMap((text) => text.split('\n'));
        const output = await Output(b);
        // The prompt is the typing line's description, not told.
        const heard = output.split('\n').slice(0, -1).filter((line) => line.trim() && !line.startsWith('[') && !line.startsWith('valore'));
        t.diagnostic(`${told.length} lines told for ${heard.length} heard lines`);
        assert.deepEqual(told, heard);
      });
    }
  });
}
