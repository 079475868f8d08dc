// The three programs' pages as a user meets them, in each engine of
// VORLANT_ENGINES (all three unless set): the console's text against the
// Linux programs' output, the windows' pixels against the Linux programs'
// pictures, typing, closing, moving, the end of a run and running again,
// the page on a laptop's screen, and what assistive technology reads.
//   node --test tests/web/programs.test.mjs   (after the web build)
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { Engines, OpenBrowser } from './browsers.mjs';
import { ClosingLine, Output, StartProgram, Type, WaitForClosingLine } from './pages.mjs';
import { ProgramNames } from './program_names.mjs';
import { ServeSiteForTests } from './serve.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const site = process.env.VORLANT_SITE ?? path.join(here, '../../build-web/site');
const zip = process.env.VORLANT_WEB_ZIP;
const engines = (process.env.VORLANT_ENGINES ?? Engines.join(',')).split(/[\s,]+/).filter(Boolean);
const AxeSource = fs.readFileSync(path.join(here, 'node_modules/axe-core/axe.min.js'), 'utf8');

// What a user types on the page, and the same as bytes on a Linux program's
// standard input (null: input closed at once).
const Enter = { press: 'Enter' };
const EndOfInput = { press: 'd', ctrl: true };
const OutputCases = [
  { name: 'series 3.7', program: 'series', keys: ['3.7', Enter], input: '3.7\n' },
  { name: 'series 3.9', program: 'series', keys: ['3.9', Enter], input: '3.9\n' },
  { name: 'histogram 3.7', program: 'histogram', keys: ['3.7', Enter], input: '3.7\n' },
  { name: 'histogram 3.9', program: 'histogram', keys: ['3.9', Enter], input: '3.9\n' },
  { name: 'bifurcation', program: 'bifurcation', keys: [], input: '' },
  // The strange ones, and the forms the two C++ libraries read differently.
  ...['nan', 'inf', '1e39', '-1', '4.1', 'abc', '3.7abc', '0x10', '.5', '1e', '-0', '37e-1', '3.7e+0', '+3.7'].map((typed) => ({
    name: `series ${typed}`, program: 'series', keys: [typed, Enter], input: `${typed}\n`,
  })),
  { name: 'series, an empty line first', program: 'series', keys: [Enter, '3.7', Enter], input: '\n3.7\n' },
  { name: 'series, end of input', program: 'series', keys: [EndOfInput], input: null },
  // CTRL-D within a line hands over the line so far, without its end.
  { name: 'series, CTRL-D within the line', program: 'series', keys: ['3.7', EndOfInput, '5', Enter], input: '3.75\n' },
  { name: 'series, the CTRL-D button within the line', program: 'series', keys: ['3.7', { click: '#key-d' }, '5', Enter], input: '3.75\n' },
];
const PictureCases = ['series 3.7', 'histogram 3.7', 'bifurcation'];
// Each picture at a 1024-pixel-wide screen, and at 2048 for device pixel ratio 2.
const ScreenWidths = [1024, 2048];

function LinuxReferences() {
  const cases = [];
  for (const { name, program, input } of OutputCases) {
    cases.push({ name, program, input, screenWidth: 1024, pictures: PictureCases.includes(name) });
  }
  for (const name of PictureCases) {
    const { program, input } = OutputCases.find((c) => c.name === name);
    cases.push({ name: `${name} at 2048`, program, input, screenWidth: 2048, pictures: true });
  }
  const json = execFileSync('/usr/bin/python3', [path.join(here, 'linux_reference.py')], {
    input: JSON.stringify(cases),
    maxBuffer: 256 * 1024 * 1024,
  });
  return JSON.parse(json);
}

// --- On the page ---

const WindowCount = (b) => b.evaluate(() => document.querySelectorAll('.window').length);

// Each window's drawing area as base64 of its pixels' R, G, B bytes, in
// the order the windows were opened.
function CanvasPictures(b) {
  return b.evaluate(() => [...document.querySelectorAll('.window canvas')].map((canvas) => {
    const { data } = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
    let text = '';
    for (let i = 0; i < data.length; i += 4) {
      text += String.fromCharCode(data[i], data[i + 1], data[i + 2]);
    }
    return { width: canvas.width, height: canvas.height, rgb: btoa(text) };
  }));
}

function DifferingPixels(a, b) {
  const mine = Buffer.from(a, 'base64');
  const theirs = Buffer.from(b, 'base64');
  assert.equal(mine.length, theirs.length);
  let differing = 0;
  for (let i = 0; i < mine.length; i += 3) {
    if (mine[i] !== theirs[i] || mine[i + 1] !== theirs[i + 1] || mine[i + 2] !== theirs[i + 2]) differing++;
  }
  return differing;
}

function AssertPicturesEqual(page, linux) {
  assert.deepEqual(page.map(({ width, height }) => [width, height]),
    linux.map(({ width, height }) => [width, height]));
  page.forEach((picture, i) => {
    assert.equal(DifferingPixels(picture.rgb, linux[i].rgb), 0, `window ${i + 1}: pixels differ`);
  });
}

// Geometry in CSS pixels of the page's elements.
const Boxes = (b) => b.evaluate(() => {
  const box = (element) => {
    const { left, top, right, bottom } = element.getBoundingClientRect();
    return { left, top, right, bottom };
  };
  return {
    windows: [...document.querySelectorAll('.window')].map(box),
    canvases: [...document.querySelectorAll('.window canvas')].map(box),
    typing: box(document.getElementById('typing')),
    console: box(document.getElementById('console')),
    viewport: { width: innerWidth, height: innerHeight },
  };
});

const Overlap = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;

// --- Pages of every size ---

const NextFrames = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => resolve(true))));
const ConsoleAtEnd = () => {
  const panel = document.getElementById('console');
  return panel.scrollTop + panel.clientHeight >= panel.scrollHeight - 2;
};

// A zoom of z as Ctrl + gives it on a 1024 x 768 screen: the view and the
// screen in CSS pixels shrink by z, the pixel ratio grows by z.
const Zoom = (z) => ({
  name: `zoom ${Math.round(z * 100)} %`, zoom: z,
  view: { width: Math.round(1024 / z), height: Math.round(768 / z) },
  screen: { width: Math.round(1024 / z), height: Math.round(768 / z) },
  ratio: z,
});
const PageCases = [
  { name: 'desktop 1366 x 768', view: { width: 1366, height: 768 }, screen: { width: 1366, height: 768 }, ratio: 1 },
  { name: 'a 921 x 700 browser window on a 1366 screen', view: { width: 921, height: 700 }, screen: { width: 1366, height: 768 }, ratio: 1 },
  { name: 'a 600 x 400 browser window on a 1024 screen', view: { width: 600, height: 400 }, ratio: 1 },
  ...['Pixel 5', 'Pixel 5 landscape', 'iPhone 13', 'iPhone 13 landscape', 'iPad (gen 7)', 'iPad (gen 7) landscape']
    .map((device) => ({ name: device, device })),
  Zoom(1.25), Zoom(1.5), Zoom(0.9),
];

function PageCaseSkip(engine, page) {
  if (engine === 'chromium') return false;
  if (page.device) return `${engine}: phones and tablets are emulated in Chromium only (touch, mobile viewport)`;
  if (engine === 'firefox' && page.screen && !page.zoom) return 'firefox: the screen\'s size is fixed when it starts (MOZ_HEADLESS_WIDTH)';
  if (engine === 'webkit' && (page.screen || page.ratio !== 1)) {
    return 'webkit: the screen and the pixel ratio are fixed when it starts (its X screen, GDK_SCALE)';
  }
  return false;
}

// Firefox keeps its screen: a zoom there is its view and ratio only.
async function SetPage(b, page) {
  if (page.device) {
    await b.emulate(page.device);
    return;
  }
  const keepScreen = b.engine === 'firefox' && page.zoom;
  const screen = page.screen && !keepScreen ? { screenWidth: page.screen.width, screenHeight: page.screen.height } : {};
  await b.setViewport({ ...page.view, deviceScaleFactor: page.ratio, ...screen });
}

// No window covers the console's log or its typing line; every window's
// title bar and close button, scrolled into view, are themselves at their
// centres (nothing over them); each canvas is one bitmap pixel per device
// pixel.
async function AssertLayoutHolds(b) {
  // The page lays itself out before it draws a frame.
  await b.evaluate(NextFrames);
  const found = await b.evaluate(() => {
    const box = (element) => {
      const { left, top, right, bottom } = element.getBoundingClientRect();
      return { left: left + scrollX, top: top + scrollY, right: right + scrollX, bottom: bottom + scrollY };
    };
    // At its centre, or for a title bar just left of its close button.
    const reachable = (element, grip = null) => {
      (grip ?? element).scrollIntoView({ block: 'nearest', inline: 'nearest' });
      const { left, top, width, height } = element.getBoundingClientRect();
      const x = grip ? grip.getBoundingClientRect().left - 4 : left + width / 2;
      const y = top + height / 2;
      const inView = x >= 0 && y >= 0 && x < document.documentElement.clientWidth && y < document.documentElement.clientHeight;
      return inView && element.contains(document.elementFromPoint(x, y));
    };
    const consolePanel = document.getElementById('console');
    const result = {
      ratio: devicePixelRatio,
      console: box(consolePanel),
      consoleWidth: consolePanel.clientWidth,
      view: document.documentElement.clientWidth,
      log: box(document.getElementById('console-text')),
      windows: [...document.querySelectorAll('.window')].map((frame) => ({
        box: box(frame),
        canvas: { css: frame.querySelector('canvas').getBoundingClientRect().width, bitmap: frame.querySelector('canvas').width },
      })),
    };
    result.reach = [...document.querySelectorAll('.window')].map((frame) => ({
      title: reachable(frame.querySelector('.titlebar'), frame.querySelector('.close')),
      close: reachable(frame.querySelector('.close')),
    }));
    result.typingReachable = reachable(document.getElementById('typing'));
    return result;
  });
  const panel = { ...found.console, bottom: Math.max(found.console.bottom, found.log.bottom) };
  for (const [i, frame] of found.windows.entries()) {
    assert.ok(!Overlap(frame.box, panel), `window ${i + 1} covers the console: ${JSON.stringify(found)}`);
    assert.ok(Math.abs(frame.canvas.css * found.ratio - frame.canvas.bitmap) < 0.5,
      `window ${i + 1}: ${frame.canvas.bitmap} pixels shown on ${frame.canvas.css * found.ratio} device pixels`);
  }
  assert.deepEqual(found.reach, found.windows.map(() => ({ title: true, close: true })), JSON.stringify(found));
  assert.ok(found.typingReachable, 'the typing line is out of reach');
  assert.ok(found.consoleWidth >= Math.min(180, found.view), `the console is ${found.consoleWidth} px wide`);
}

const server = ServeSiteForTests(site);
let linux;
before(() => {
  linux = LinuxReferences();
});

describe('the site', () => {
  // Unzipped, it is one folder named as the zip, not files spilt beside it.
  it('is what the zip holds, in one folder named as the zip', { skip: !zip && 'VORLANT_WEB_ZIP unset' }, () => {
    const listing = execFileSync('/usr/bin/python3', ['-c',
      'import sys, zipfile; print("\\n".join(sorted(zipfile.ZipFile(sys.argv[1]).namelist())))', zip]);
    const top = `${path.basename(zip, '.zip')}/`;
    assert.deepEqual(listing.toString().trim().split('\n'), [top, ...fs.readdirSync(site).sort().map((file) => top + file)]);
  });
});

for (const engine of engines) {
  describe(`${engine} at a 1024-pixel-wide screen`, { timeout: 600000 }, () => {
    let b;
    before(async () => {
      b = await OpenBrowser(engine, { width: 1024, height: 768, deviceScaleFactor: 1 });
    });
    after(async () => {
      await b?.close();
    });

    it('offers the three programs, each with a line on what it does, asking for nothing elsewhere', async () => {
      await b.goto(server.url);
      const links = await b.evaluate(() => [...document.querySelectorAll('li')].map((item) => ({
        href: item.querySelector('a').getAttribute('href'), text: item.textContent,
      })));
      assert.deepEqual(links.map((link) => link.href),
        ProgramNames.map((program) => `vorlant-${program}.html`));
      for (const link of links) assert.match(link.text, /^vorlant-\w+: \S.{20,}/);
      for (const program of ProgramNames) {
        await StartProgram(b, server.url, program);
        const foreign = await b.evaluate(() => performance.getEntriesByType('resource')
          .map((entry) => entry.name).filter((name) => !name.startsWith(location.origin)));
        assert.deepEqual(foreign, []);
      }
    });

    for (const { name, program, keys } of OutputCases) {
      it(`shows the Linux program's output for ${name}`, async () => {
        await StartProgram(b, server.url, program);
        await Type(b, keys);
        await WaitForClosingLine(b);
        assert.equal(await Output(b), linux[name].output);
        if (PictureCases.includes(name)) AssertPicturesEqual(await CanvasPictures(b), linux[name].windows);
      });
    }

    it('echoes typing into the log, marked apart from the output, and lets Backspace edit it', async () => {
      await StartProgram(b, server.url, 'series');
      await b.type('3.77');
      await b.press('Backspace');
      await b.press('Enter');
      await WaitForClosingLine(b);
      const { log, typed } = await b.evaluate(() => ({
        log: document.getElementById('log').textContent,
        typed: [...document.querySelectorAll('#log .typed')].map((span) => span.textContent),
      }));
      assert.deepEqual(typed, ['3.7\n']);
      const output = linux['series 3.7'].output;
      assert.equal(await Output(b), output);
      const prompt = 'valore del parametro lambda ';
      const cut = output.indexOf(prompt) + prompt.length;
      assert.equal(log, output.slice(0, cut) + '3.7\n' + output.slice(cut));
    });

    it('stays responsive while the program waits for a line', async () => {
      await StartProgram(b, server.url, 'series');
      const frames = await b.evaluate(() => new Promise((resolve) => {
        let count = 0;
        const tick = () => (++count === 3 ? resolve(count) : requestAnimationFrame(tick));
        requestAnimationFrame(tick);
        setTimeout(() => resolve(count), 5000);
      }));
      assert.equal(frames, 3);
      assert.equal(await b.evaluate(() => document.activeElement.id), 'typing');
    });

    it('places the windows 3 cm from the corner at the screen\'s centimetres, titled and named', async () => {
      await StartProgram(b, server.url, 'histogram');
      await Type(b, ['3.7', Enter]);
      await WaitForClosingLine(b);
      const pixelsPerCm = Math.floor(1024 / 29);
      const { windows, canvases } = await Boxes(b);
      assert.equal(windows.length, 2);
      for (const frame of windows) {
        assert.equal(frame.left, 3 * pixelsPerCm);
        assert.equal(frame.top, 3 * pixelsPerCm);
      }
      assert.deepEqual(canvases.map((c) => [c.right - c.left, c.bottom - c.top]),
        [[20 * pixelsPerCm, 10 * pixelsPerCm], [10 * pixelsPerCm, 10 * pixelsPerCm]]);
      const named = await b.evaluate(() => [...document.querySelectorAll('[role=dialog]')].map((dialog) => ({
        name: document.getElementById(dialog.getAttribute('aria-labelledby')).textContent,
        description: document.getElementById(dialog.getAttribute('aria-describedby')).textContent,
        title: dialog.querySelector('.title').textContent,
        close: dialog.querySelector('button').getAttribute('aria-label'),
      })));
      // The same title, told apart by their descriptions.
      assert.deepEqual(named, [1, 2].map((i) => ({
        name: 'Plot Dati', description: `finestra ${i} di 2`, title: 'Plot Dati', close: `Chiudi Plot Dati, finestra ${i} di 2`,
      })));
      assert.deepEqual(await b.evaluate(() => {
        const log = document.querySelector('[role=log]');
        return [log.id, log.closest('#console') !== null];
      }), ['log', true]);
    });

    it('moves a window by its title bar, and a window covered and uncovered keeps its picture', async () => {
      await StartProgram(b, server.url, 'histogram');
      await Type(b, ['3.7', Enter]);
      await WaitForClosingLine(b);
      const before = (await Boxes(b)).windows;
      // The histogram's window over the series' one, moved off it and back over it and off again.
      await b.drag('.window[data-window="2"] .title', 400, 60);
      await b.drag('.window[data-window="2"] .title', -300, 0);
      await b.drag('.window[data-window="2"] .title', 300, 0);
      const moved = (await Boxes(b)).windows;
      assert.deepEqual(moved[0], before[0]);
      assert.deepEqual([moved[1].left - before[1].left, moved[1].top - before[1].top], [400, 60]);
      AssertPicturesEqual(await CanvasPictures(b), linux['histogram 3.7'].windows);
      assert.equal(await b.evaluate(() => document.body.dataset.state), 'running');
      // Dragged up past the page's top edge, a title bar stops there, within reach.
      await b.drag('.window[data-window="1"] .title', 0, -(moved[0].top + 10));
      assert.equal((await Boxes(b)).windows[0].top, 0);
    });

    it('runs on when one of two windows closes, ends with 0 at the last, and runs again', async () => {
      await StartProgram(b, server.url, 'histogram');
      await Type(b, ['3.7', Enter]);
      await WaitForClosingLine(b);
      await b.click('.window[data-window="2"] .close');
      await b.waitFor(() => document.querySelectorAll('.window').length === 1, 5000);
      assert.equal(await b.evaluate(() => document.body.dataset.state), 'running');
      await b.click('.window[data-window="1"] .close');
      await b.waitFor(() => document.body.dataset.state === 'ended', 5000);
      assert.deepEqual(await b.evaluate(() => [document.body.dataset.exitCode,
        document.getElementById('ending').textContent, document.activeElement.id]),
      ['0', 'programma terminato (codice di uscita 0)', 'again']);
      assert.equal(await Output(b), linux['histogram 3.7'].output);
      await b.click('#again');
      await b.waitFor(() => window.vorlantPage.output() === 'calcolo della vorlant\nvalore del parametro lambda ', 10000);
      assert.deepEqual(await b.evaluate(() => [document.body.dataset.state, document.activeElement.id,
        document.getElementById('log').textContent]),
      ['running', 'typing', 'calcolo della vorlant\nvalore del parametro lambda ']);
    });

    it('works from the keyboard alone: typing, closing a window, running again', async () => {
      await StartProgram(b, server.url, 'series');
      await Type(b, ['3.7', Enter]);
      await WaitForClosingLine(b);
      // From the typing line: the window's key in the console, then the window.
      await b.press('Tab');
      assert.equal(await b.evaluate(() => document.activeElement.textContent), 'Plot Dati');
      await b.press('Tab');
      assert.equal(await b.evaluate(() => document.activeElement.className), 'titlebar');
      await b.press('ArrowRight');
      await b.press('Tab');
      assert.equal(await b.evaluate(() => document.activeElement.getAttribute('aria-label')), 'Chiudi Plot Dati');
      await b.press('Enter');
      await b.waitFor(() => document.body.dataset.state === 'ended', 5000);
      assert.equal(await b.evaluate(() => document.body.dataset.exitCode), '0');
      await b.press('Enter');
      await b.waitFor(() => window.vorlantPage.output().includes('lambda '), 10000);
      await Type(b, ['3.9', Enter]);
      await WaitForClosingLine(b);
      // The window's key takes the focus to its window.
      await b.press('Tab');
      await b.press('Enter');
      await b.press('Escape');
      await b.waitFor(() => document.body.dataset.state === 'ended', 5000);
      assert.equal(await Output(b), linux['series 3.9'].output);
    });

    it('ends on CTRL-C as a terminal does, while the program waits for a line or for its windows', async () => {
      for (const keys of [['3.'], ['3.7', Enter]]) {
        await StartProgram(b, server.url, 'series');
        await Type(b, keys);
        if (keys.length > 1) await WaitForClosingLine(b);
        await b.press('c', { ctrl: true });
        await b.waitFor(() => document.body.dataset.state === 'ended', 5000);
        assert.deepEqual(await b.evaluate(() => [document.body.dataset.exitCode,
          document.getElementById('ending').textContent, document.querySelectorAll('.window').length]),
        ['130', 'programma interrotto con CTRL-C (codice di uscita 130)', 0]);
        assert.match(await b.evaluate(() => document.getElementById('log').textContent), /\^C\n$/);
      }
    });

    it('copies the selected text on CTRL-C and its button, every line of a long listing, and runs on', async () => {
      await StartProgram(b, server.url, 'bifurcation');
      await WaitForClosingLine(b);
      await b.evaluate(() => {
        document.addEventListener('copy', (event) => {
          window.copiedText = event.clipboardData.getData('text/plain');
        }, { once: true });
        const range = document.createRange();
        range.selectNodeContents(document.getElementById('log'));
        document.getSelection().removeAllRanges();
        document.getSelection().addRange(range);
      });
      await b.press('c', { ctrl: true });
      const copied = await b.waitFor(() => window.copiedText ?? false, 5000);
      const log = await b.evaluate(() => document.getElementById('log').textContent);
      assert.equal(copied.split('\n').length, log.split('\n').length);
      assert.equal(copied, log);
      // The CTRL-C button, with the selection left as it was, copies it too.
      await b.evaluate(() => {
        Object.defineProperty(navigator.clipboard, 'writeText', {
          configurable: true,
          value: (text) => Promise.resolve(void (window.clipboardText = text)),
        });
      });
      await b.click('#key-c');
      assert.equal(await b.waitFor(() => window.clipboardText ?? false, 5000), log);
      assert.equal(await b.evaluate(() => document.body.dataset.state), 'running');
      assert.doesNotMatch(log, /\^C/);
    });

    it('puts the focus back on the typing line when the focused window closes', async () => {
      await StartProgram(b, server.url, 'histogram');
      await Type(b, ['3.7', Enter]);
      await WaitForClosingLine(b);
      await b.evaluate(() => document.querySelector('.window[data-window="2"] .close').focus());
      await b.press('Enter');
      await b.waitFor(() => document.querySelectorAll('.window').length === 1, 5000);
      assert.equal(await b.evaluate(() => document.activeElement.id), 'typing');
    });

    it('keeps the log where it is on a click after scrolling back, and scrolls it with the keys', async () => {
      await StartProgram(b, server.url, 'bifurcation');
      await WaitForClosingLine(b);
      const AtEnd = () => {
        const panel = document.getElementById('console');
        return panel.scrollTop + panel.clientHeight >= panel.scrollHeight - 2;
      };
      await b.waitFor(AtEnd, 5000);
      const scrollTop = () => b.evaluate(() => document.getElementById('console').scrollTop);
      const NextFrames = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => resolve(true))));
      await b.evaluate(() => (document.getElementById('console').scrollTop = 0));
      await b.evaluate(NextFrames);
      const panel = (await Boxes(b)).console;
      await b.clickAt(panel.left + 30, panel.top + 30);
      await b.evaluate(NextFrames);
      assert.equal(await scrollTop(), 0);
      assert.equal(await b.evaluate(() => document.activeElement.id), 'typing');
      // With the caret on the empty typing line: End, PageUp, ArrowUp, Home, ArrowDown.
      await b.press('End');
      await b.waitFor(AtEnd, 2000);
      const end = await scrollTop();
      await b.press('PageUp');
      const pageUp = await scrollTop();
      assert.ok(pageUp < end - 100, `PageUp: ${end} to ${pageUp}`);
      await b.press('ArrowUp');
      assert.ok(await scrollTop() < pageUp, 'ArrowUp did not scroll');
      await b.press('Home');
      assert.equal(await scrollTop(), 0);
      await b.press('ArrowDown');
      assert.ok(await scrollTop() > 0, 'ArrowDown did not scroll');
    });

    it('offers CTRL-C and CTRL-D as buttons for a finger, acting as the keys, with a typing line of 16 px or more', async () => {
      await StartProgram(b, server.url, 'series');
      assert.deepEqual(await b.evaluate(() => [...document.querySelectorAll('#keys button')].map((key) => key.textContent)),
        ['CTRL-C', 'CTRL-D']);
      assert.ok(await b.evaluate(() => parseFloat(getComputedStyle(document.getElementById('typing')).fontSize)) >= 16);
      await b.click('#key-d');
      await WaitForClosingLine(b);
      assert.equal(await Output(b), linux['series, end of input'].output);
      assert.equal(await b.evaluate(() => document.activeElement.id), 'typing');
      await b.press('c', { ctrl: true });
      await b.waitFor(() => document.body.dataset.state === 'ended', 5000);
      assert.equal(await b.evaluate(() => document.getElementById('keys').hidden), true);
      await b.click('#again');
      await b.waitFor(() => window.vorlantPage.output().includes('lambda '), 10000);
      await Type(b, ['3.']);
      await b.click('#key-c');
      await b.waitFor(() => document.body.dataset.state === 'ended', 5000);
      assert.deepEqual(await b.evaluate(() => [document.body.dataset.exitCode, document.getElementById('log').textContent.endsWith('3.^C\n')]),
        ['130', true]);
    });

    it('has a main landmark and an h1, gives the prompt as the typing line\'s description, and says only the lines that are not the listing', async () => {
      await StartProgram(b, server.url, 'series');
      await b.waitFor(() => document.getElementById('typing').getAttribute('aria-describedby'), 5000);
      assert.deepEqual(await b.evaluate(() => {
        const typing = document.getElementById('typing');
        return [document.querySelectorAll('main').length, document.querySelector('main h1')?.textContent,
          document.querySelector('main #console') !== null,
          document.getElementById(typing.getAttribute('aria-describedby')).textContent];
      }), [1, 'vorlant-series', true, 'valore del parametro lambda ']);
      await Type(b, ['3.7', Enter]);
      await WaitForClosingLine(b);
      const heard = await b.evaluate(() => ({
        announcer: document.getElementById('announcer').textContent,
        live: [...document.querySelectorAll('[aria-live]:not([aria-live=off]), [role=status], [role=alert]')].map((region) => region.id),
        described: document.getElementById('typing').hasAttribute('aria-describedby'),
        logLive: document.getElementById('log').getAttribute('aria-live'),
      }));
      // What came after the prompt, the headline having been said before it.
      assert.deepEqual(heard.announcer.split('\n'), linux['series 3.7'].output.split('\n')
        .filter((line) => line.trim() && !/^\[-?\d+\] /.test(line) && !line.startsWith('valore')).slice(1));
      assert.deepEqual(heard.live.sort(), ['announcer', 'ending']);
      assert.equal(heard.described, false);
      assert.equal(heard.logLive, 'off');
      // The sweep's thousands of lines are not said at once.
      await StartProgram(b, server.url, 'bifurcation');
      await WaitForClosingLine(b);
      const said = await b.evaluate(() => document.getElementById('announcer').textContent);
      assert.ok(said.length < 400 && said.endsWith(' CTRL-C per teminare il programma!!!'), said);
    });

    it('fetches each file once', async () => {
      for (const program of ProgramNames) {
        const from = server.requests.length;
        await StartProgram(b, server.url, program);
        if (program !== 'bifurcation') await Type(b, ['3.7', Enter]);
        await WaitForClosingLine(b);
        const counts = {};
        for (const request of server.requests.slice(from)) counts[request] = (counts[request] ?? 0) + 1;
        assert.deepEqual(Object.entries(counts).filter(([, count]) => count > 1), [], JSON.stringify(counts));
      }
    });
  });

  describe(`${engine} at a 1024-pixel-wide screen at device pixel ratio 2`, { timeout: 300000 }, () => {
    let b;
    before(async () => {
      b = await OpenBrowser(engine, { width: 1024, height: 768, deviceScaleFactor: 2 });
    });
    after(async () => {
      await b?.close();
    });

    for (const name of PictureCases) {
      it(`draws ${name} as the Linux program does at a 2048-pixel-wide screen`, async () => {
        const { program, keys } = OutputCases.find((c) => c.name === name);
        await StartProgram(b, server.url, program);
        await Type(b, keys);
        await WaitForClosingLine(b);
        const pictures = await CanvasPictures(b);
        AssertPicturesEqual(pictures, linux[`${name} at 2048`].windows);
        // Each canvas is as many device pixels on the screen as it has.
        const { canvases } = await Boxes(b);
        assert.deepEqual(canvases.map((c) => [(c.right - c.left) * 2, (c.bottom - c.top) * 2]),
          pictures.map(({ width, height }) => [width, height]));
      });
    }
  });

  describe(`${engine} on a 1366 x 768 laptop screen`, { timeout: 300000 }, () => {
    let b;
    before(async () => {
      b = await OpenBrowser(engine, { width: 1366, height: 768, deviceScaleFactor: 1 });
    });
    after(async () => {
      await b?.close();
    });

    for (const program of ProgramNames) {
      it(`keeps the typing line and the last lines in view beside ${program}'s windows`, async () => {
        await StartProgram(b, server.url, program);
        if (program !== 'bifurcation') await Type(b, ['3.7', Enter]);
        await WaitForClosingLine(b);
        // The console follows its last line from one frame to the next.
        await b.waitFor(() => {
          const panel = document.getElementById('console');
          return panel.scrollTop + panel.clientHeight >= panel.scrollHeight - 2;
        }, 5000);
        const { windows, typing, console: panel, viewport } = await Boxes(b);
        assert.ok(windows.length > 0);
        for (const box of [typing, panel]) {
          assert.ok(box.left >= 0 && box.top >= 0 && box.right <= viewport.width + 0.5 && box.bottom <= viewport.height + 0.5,
            `${JSON.stringify(box)} is not inside the viewport ${JSON.stringify(viewport)}`);
          for (const frame of windows) assert.ok(!Overlap(box, frame), 'a window covers the console');
        }
        assert.equal(windows[0].left, 3 * Math.floor(1366 / 29));
      });
    }
  });

  // Pages of every size a student's browser gives: the console is never
  // covered, every window's title bar and close button can be reached, and
  // each canvas stays sharp (kit/web/layout.js, tests/web/layout.test.mjs).
  describe(`${engine} on pages of every size`, { timeout: 600000 }, () => {
    let b;
    before(async () => {
      b = await OpenBrowser(engine, { width: 1024, height: 768, deviceScaleFactor: 1 });
    });
    after(async () => {
      await b?.close();
    });

    for (const page of PageCases) {
      const reason = PageCaseSkip(engine, page);
      for (const program of ['series', 'histogram']) {
        it(`keeps the console free and the windows in reach: ${page.name}, ${program}`, { skip: reason }, async () => {
          await SetPage(b, page);
          await StartProgram(b, server.url, program);
          await Type(b, ['3.7', Enter]);
          await WaitForClosingLine(b);
          await AssertLayoutHolds(b);
        });
      }
    }

    it('follows every change of the pixel ratio: sharp canvases, the layout made again, the console at its end', {
      skip: engine === 'webkit' && 'WebKitGTK takes its pixel ratio from GDK_SCALE when it starts, and its driver has no zoom',
    }, async () => {
      await SetPage(b, Zoom(1));
      await StartProgram(b, server.url, 'histogram');
      await Type(b, ['3.7', Enter]);
      await WaitForClosingLine(b);
      const first = await CanvasPictures(b);
      for (const z of [1.25, 1.5, 0.9, 1.5, 1.25, 1]) {
        await SetPage(b, Zoom(z));
        await b.waitFor(`() => Math.abs(devicePixelRatio - ${z}) < 0.001`, 5000);
        await b.evaluate(NextFrames);
        await AssertLayoutHolds(b);
        await b.waitFor(ConsoleAtEnd, 5000);
      }
      // The pictures themselves are the program's, whatever the ratio.
      assert.deepEqual(await CanvasPictures(b), first);
    });
  });

  // A phone's touch screen, in Chromium's device emulation.
  describe(`${engine} under a finger`, { timeout: 300000, skip: engine !== 'chromium' && `${engine}: touch is emulated in Chromium only` }, () => {
    let b;
    before(async () => {
      b = await OpenBrowser(engine, { width: 1024, height: 768, deviceScaleFactor: 1 });
      await b.emulate('Pixel 5');
    });
    after(async () => {
      await b?.close();
    });

    it('takes CTRL-D and CTRL-C from the console\'s buttons, with a typing line no phone zooms into', async () => {
      await StartProgram(b, server.url, 'series');
      assert.ok(await b.evaluate(() => parseFloat(getComputedStyle(document.getElementById('typing')).fontSize)) >= 16);
      await b.tap('#key-d');
      await WaitForClosingLine(b);
      assert.equal(await Output(b), linux['series, end of input'].output);
      await b.tap('#key-c');
      await b.waitFor(() => document.body.dataset.state === 'ended', 5000);
      assert.equal(await b.evaluate(() => document.body.dataset.exitCode), '130');
    });

    it('closes a window whose close button is tapped right after a drag', async () => {
      for (let run = 0; run < 5; run++) {
        await StartProgram(b, server.url, 'histogram');
        await Type(b, ['3.7', Enter]);
        await WaitForClosingLine(b);
        for (const window of [2, 1]) {
          await b.touchDrag(`.window[data-window="${window}"] .title`, 20, 10);
          await b.tap(`.window[data-window="${window}"] .close`);
          await b.waitFor(`() => !document.querySelector('.window[data-window="${window}"]')`, 2000);
        }
        await b.waitFor(() => document.body.dataset.state === 'ended', 5000);
      }
    });
  });

  // The site as a folder on a lab computer: opened from the file, no server.
  describe(`${engine} from the site's folder (file://)`, { timeout: 300000 }, () => {
    let b;
    before(async () => {
      b = await OpenBrowser(engine, { width: 1024, height: 768, deviceScaleFactor: 1 });
    });
    after(async () => {
      await b?.close();
    });

    it('runs each program as served, with no server', async () => {
      const folder = pathToFileURL(site).href + '/';
      await b.goto(`${folder}index.html`);
      assert.equal(await b.evaluate(() => document.querySelectorAll('li a').length), 3);
      for (const name of ['series 3.7', 'histogram 3.7', 'bifurcation']) {
        const { program, keys } = OutputCases.find((c) => c.name === name);
        await StartProgram(b, folder, program);
        await Type(b, keys);
        await WaitForClosingLine(b);
        assert.equal(await Output(b), linux[name].output);
        AssertPicturesEqual(await CanvasPictures(b), linux[name].windows);
      }
    });
  });

  describe(`${engine}: what axe-core finds`, { timeout: 300000 }, () => {
    let b;
    before(async () => {
      b = await OpenBrowser(engine, { width: 1024, height: 768, deviceScaleFactor: 1 });
    });
    after(async () => {
      await b?.close();
    });

    // axe-core's rules in the page as it is now, put in from outside the
    // page (its Content-Security-Policy allows only its own scripts).
    async function Violations() {
      await b.evaluate(`(() => { if (!window.axe) { ${AxeSource} } return true; })()`);
      return b.evaluate(async () => (await window.axe.run(document, { resultTypes: ['violations'] })).violations
        .map(({ id, nodes }) => `${id}: ${nodes.map((node) => node.target.join(' ')).join(', ')}`));
    }

    it('finds no violation on the index', async () => {
      await b.goto(server.url);
      assert.deepEqual(await Violations(), []);
    });

    for (const program of ProgramNames) {
      it(`finds no violation on ${program}'s page before, during and after a run`, async () => {
        await StartProgram(b, server.url, program);
        if (program !== 'bifurcation') {
          assert.deepEqual(await Violations(), [], 'at the prompt');
          await Type(b, ['3.7', Enter]);
        }
        await WaitForClosingLine(b);
        await b.evaluate(NextFrames);
        assert.deepEqual(await Violations(), [], 'with the windows open');
        await b.press('c', { ctrl: true });
        await b.waitFor(() => document.body.dataset.state === 'ended', 5000);
        assert.deepEqual(await Violations(), [], 'once it has ended');
      });
    }
  });
}
