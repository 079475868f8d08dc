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
import { fileURLToPath } from 'node:url';
import { Engines, OpenBrowser } from './browsers.mjs';
import { ServeFolder } from './serve.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const site = process.env.VORLANT_SITE ?? path.join(here, '../../build-web/site');
const zip = process.env.VORLANT_WEB_ZIP;
const engines = (process.env.VORLANT_ENGINES ?? Engines.join(',')).split(/[\s,]+/).filter(Boolean);
const ClosingLine = ' CTRL-C per teminare il programma!!!\n';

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
  ...['nan', 'inf', '1e39', '-1', '4.1', 'abc', '3.7abc', '0x10', '.5', '1e', '-0'].map((typed) => ({
    name: `series ${typed}`, program: 'series', keys: [typed, Enter], input: `${typed}\n`,
  })),
  { name: 'series, an empty line first', program: 'series', keys: [Enter, '3.7', Enter], input: '\n3.7\n' },
  { name: 'series, end of input', program: 'series', keys: [EndOfInput], input: null },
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

async function Type(b, keys) {
  for (const key of keys) {
    if (typeof key === 'string') await b.type(key);
    else await b.press(key.press, { ctrl: key.ctrl ?? false });
  }
}

const Output = (b) => b.evaluate(() => window.vorlantPage.output());

async function StartProgram(b, url, program) {
  await b.goto(`${url}vorlant-${program}.html`);
  await b.waitFor(() => document.body.dataset.state === 'running' &&
    (window.vorlantPage.output().includes('lambda ') || document.querySelector('.window')), 10000);
}

// Until the closing line is shown, or the program has ended.
async function WaitForClosingLine(b) {
  await b.waitFor(`() => window.vorlantPage.output().includes(${JSON.stringify(ClosingLine)}) ||
    document.body.dataset.state === 'ended'`, 20000);
}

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

let server;
let linux;
before(async () => {
  assert.ok(fs.existsSync(path.join(site, 'index.html')), `no site in ${site}: build it first`);
  server = await ServeFolder(site);
  linux = LinuxReferences();
});
after(async () => {
  await server?.close();
});

describe('the site', () => {
  it('is what the zip holds', { skip: !zip && 'VORLANT_WEB_ZIP unset' }, () => {
    const listing = execFileSync('/usr/bin/python3', ['-c',
      'import sys, zipfile; print("\\n".join(sorted(zipfile.ZipFile(sys.argv[1]).namelist())))', zip]);
    assert.deepEqual(listing.toString().trim().split('\n'), fs.readdirSync(site).sort());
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
        ['vorlant-series.html', 'vorlant-histogram.html', 'vorlant-bifurcation.html']);
      for (const link of links) assert.match(link.text, /^vorlant-\w+: \S.{20,}/);
      for (const program of ['series', 'histogram', 'bifurcation']) {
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
        title: dialog.querySelector('.titlebar').textContent.replace('\u00d7', ''),
        close: dialog.querySelector('button').getAttribute('aria-label'),
      })));
      assert.deepEqual(named, [1, 2].map(() => ({ name: 'Plot Dati', title: 'Plot Dati', close: 'Chiudi Plot Dati' })));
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
      await b.press('Tab');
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

    for (const program of ['series', 'histogram', 'bifurcation']) {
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
}

