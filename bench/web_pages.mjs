// The web pages' figures, in headless Chromium and headless Firefox ESR:
// each program's download (every file its page fetches, as it is and
// gzipped), a served site's first visit (the service worker and every file
// it keeps), the time from the page's load to the program's prompt, and the
// bifurcation page against its floor (bench/web_floor: the same text and
// picture made in plain JavaScript at least cost), each timed from the
// navigation's start to the frame after the closing line is shown, in
// pairs, the two in turns: first before the site's service worker is in
// place, then with it answering, as for a returning visitor (the goal's
// figure). bifurcation-start (bench/bifurcation_start.cpp,
// the same window and closing line without the sweep) and the Linux
// program's time to its closing line (on the X screen in DISPLAY) are
// there to read, with no goal. Medians of ROUNDS runs.
//   node bench/web_pages.mjs WEB-BUILD NATIVE-BUILD [ROUNDS]
// WEB-BUILD has the site in site/ and bifurcation-start in bench/page/; NATIVE-BUILD has the programs in bin/.
// Goals: download under 400 KB, first visit under 1 MB, prompt under
// 300 ms, the bifurcation page at most 1.15 x its floor. Exits with 1 when a figure cannot be taken.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';
import { OpenBrowser } from '../tests/web/browsers.mjs';
import { ProgramNames } from '../tests/web/program_names.mjs';
import { ServeFolder } from '../tests/web/serve.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const [webBuild, nativeBuild, roundsText = '11'] = process.argv.slice(2);
if (!webBuild || !nativeBuild) {
  console.error('usage: node bench/web_pages.mjs WEB-BUILD NATIVE-BUILD [ROUNDS]');
  process.exit(2);
}
const site = path.join(webBuild, 'site');
const rounds = Number(roundsText);
const Engines = ['chromium', 'firefox'];
const DownloadGoal = 400 * 1024;
const FirstVisitGoal = 1e6;
const PromptGoalMs = 300;
const FloorGoal = 1.15;
const Prompt = 'valore del parametro lambda ';
const ClosingLine = ' CTRL-C per teminare il programma!!!\n';
const FloorPage = 'bifurcation-floor.html';
const ProgramPage = 'vorlant-bifurcation.html';
const StartPage = 'bifurcation-start.html';

const Median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};
const Kb = (bytes) => `${(bytes / 1024).toFixed(1)} KB`;
const Verdict = (met) => (met ? 'goal met' : 'GOAL MISSED');

// Notes, from the navigation's start, when the console first shows
// `text`, and when the frame after it has been drawn (a task posted from
// the frame's animation callback runs once the frame is rendered).
function WatchForText(text) {
  return `(() => {
    window.benchSeen = null;
    const look = () => {
      const log = document.getElementById('log');
      if (!log || window.benchSeen !== null || !log.textContent.includes(${JSON.stringify(text)})) return;
      window.benchSeen = { text: performance.now() };
      requestAnimationFrame(() => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => (window.benchSeen.shown = performance.now());
        channel.port2.postMessage(null);
      });
    };
    new MutationObserver(look).observe(document, { subtree: true, childList: true, characterData: true });
  })()`;
}

// One fresh navigation per time; the watcher comes in before any of the
// page's own scripts (over CDP in Chromium, WebDriver BiDi's preload
// scripts in Firefox).
async function PageTimes(b, url, text, count) {
  const watcher = await b.page.evaluateOnNewDocument(WatchForText(text));
  const times = [];
  try {
    for (let round = 0; round < count; round++) {
      await b.goto(url);
      times.push(await b.waitFor(() => window.benchSeen && window.benchSeen.shown && window.benchSeen, 30000));
    }
  } finally {
    await b.page.removeScriptToEvaluateOnNewDocument(watcher.identifier);
  }
  return times;
}

// A Linux program's time from its start to its closing line, taken as
// the other figures of the bench take it (node reads a pipe later than
// Python does, which would add some 10 ms).
function LinuxTime(program) {
  const ms = execFileSync('/usr/bin/python3', [path.join(here, 'closing_time.py'), program],
    { stdio: ['ignore', 'pipe', 'inherit'] });
  return Number(ms.toString());
}

// The bifurcation page and its floor in pairs, the two in turns, each
// from the navigation's start to the frame after the closing line.
async function FloorPairs(b, engine, condition, judged) {
  console.log(`-- vorlant-bifurcation against its floor, ${condition}: from the navigation's start to the frame`);
  console.log(`   after the closing line is shown, ${rounds} pairs, the two in turns` +
    (judged ? ` (goal: at most ${FloorGoal} x the floor)` : ''));
  const pages = { floor: [], page: [] };
  for (let round = 0; round < rounds; round++) {
    const order = round % 2 === 0 ? ['floor', 'page'] : ['page', 'floor'];
    for (const which of order) {
      pages[which].push(...(await PageTimes(b, `${server.url}${which === 'floor' ? FloorPage : ProgramPage}`, ClosingLine, 1)));
    }
  }
  const controlled = await b.evaluate(() => navigator.serviceWorker.controller !== null);
  if (controlled !== judged) throw new Error(`the pages were ${controlled ? '' : 'not '}under the service worker`);
  const floorMs = Median(pages.floor.map((t) => t.shown));
  const pageMs = Median(pages.page.map((t) => t.shown));
  const ratio = pageMs / floorMs;
  console.log(`${engine}: floor ${floorMs.toFixed(0)} ms, page ${pageMs.toFixed(0)} ms (medians; the closing line ` +
    `in the text at ${Median(pages.floor.map((t) => t.text)).toFixed(0)} and ${Median(pages.page.map((t) => t.text)).toFixed(0)} ms), ` +
    `ratio ${ratio.toFixed(2)}`);
  if (judged) console.log(`${engine}: goal at most ${FloorGoal} x the floor: ${Verdict(ratio <= FloorGoal)}`);
  const pairs = pages.page.map((t, i) => t.shown / pages.floor[i].shown);
  console.log(`   (median of the ${rounds} pairs' own ratios ${Median(pairs).toFixed(2)}, ` +
    `lowest ${Math.min(...pairs).toFixed(2)}, highest ${Math.max(...pairs).toFixed(2)})`);
  return floorMs;
}

// The files a page fetched (the page itself and what it asked for), by
// their names in the served folder.
async function FetchedFiles(b, url, text) {
  await PageTimes(b, url, text, 1);
  const names = await b.evaluate(() => [
    ...performance.getEntriesByType('navigation'),
    ...performance.getEntriesByType('resource'),
  ].map((entry) => entry.name));
  return [...new Set(names.filter((name) => name.startsWith(server.url))
    .map((name) => decodeURIComponent(new URL(name).pathname).slice(1)))];
}

// What is on the page once it has shown its closing line: the console's
// text (the program's own output, without the typed echo) and the canvas's
// pixels, told by a hash and the counts of black and red ones.
function PageResult(fromProgram) {
  return `(() => {
    const text = ${fromProgram} ? window.vorlantPage.output() : document.getElementById('log').textContent;
    const canvas = document.querySelector('.window canvas');
    const words = new Uint32Array(canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data.buffer);
    let hash = 2166136261, black = 0, red = 0;
    for (const word of words) {
      hash = Math.imul(hash ^ word, 16777619) >>> 0;
      if (word === 0xff000000) black++;
      else if (word === 0xff0000ff) red++;
    }
    return { text, size: [canvas.width, canvas.height], hash, black, red };
  })()`;
}

// The site as built, the floor beside its pages (it takes their page.css),
// and bifurcation-start's page, made by the build as vorlant-bifurcation's.
const served = fs.mkdtempSync(path.join(os.tmpdir(), 'vorlant-web-bench-'));
fs.cpSync(site, served, { recursive: true });
fs.cpSync(path.join(here, 'web_floor'), served, { recursive: true });
const startFolder = path.join(webBuild, 'bench', 'page');
if (fs.existsSync(path.join(startFolder, StartPage))) {
  for (const kind of ['html', 'js', 'wasm', 'wasm.js']) {
    fs.copyFileSync(path.join(startFolder, `bifurcation-start.${kind}`), path.join(served, `bifurcation-start.${kind}`));
  }
}

const server = await ServeFolder(served);
let failed = false;
const Unmeasured = (what, problem) => {
  console.log(`not measured: ${what}: ${problem.message ?? problem}`);
  failed = true;
};

async function WithBrowser(engine, work) {
  let b;
  try {
    b = await OpenBrowser(engine, { width: 1024, height: 768, deviceScaleFactor: 1 });
    await work(b);
  } catch (problem) {
    Unmeasured(engine, problem);
  } finally {
    await b?.close();
  }
}

try {
  console.log('== each program\'s download: every file its page fetches, as it is and gzipped (goal: under 400 KB)');
  await WithBrowser('chromium', async (b) => {
    for (const program of ProgramNames) {
      const files = await FetchedFiles(b, `${server.url}vorlant-${program}.html`, program === 'bifurcation' ? ClosingLine : Prompt);
      if (!files.some((file) => /\.(js|wasm)$/.test(file) && file.startsWith(`vorlant-${program}.`))) {
        throw new Error(`vorlant-${program}.html fetched no vorlant-${program}.js: ${files.join(', ')}`);
      }
      const sizes = files.map((file) => {
        const bytes = fs.readFileSync(path.join(served, file));
        return { file, raw: bytes.length, gzipped: zlib.gzipSync(bytes, { level: 9 }).length };
      }).sort((a, c) => c.raw - a.raw);
      const raw = sizes.reduce((sum, { raw: size }) => sum + size, 0);
      const gzipped = sizes.reduce((sum, { gzipped: size }) => sum + size, 0);
      console.log(`vorlant-${program}: ${Kb(raw)}, gzipped ${Kb(gzipped)}: ${Verdict(raw < DownloadGoal)}`);
      console.log(`  ${sizes.map(({ file, raw: size, gzipped: packed }) => `${file} ${Kb(size)} (${Kb(packed)})`).join(', ')}`);
    }
  });
  // The worker fetches each of its files once, the page's own from the
  // HTTP cache (tests/web/offline.test.mjs): the first visit is the worker
  // and its files.
  const worker = fs.readFileSync(path.join(site, 'service_worker.js'), 'utf8');
  const kept = ['service_worker.js', ...[...worker.matchAll(/\['([^']+)', '[0-9a-f]{64}'\]/g)].map((match) => match[1])];
  const firstVisit = kept.reduce((sum, file) => sum + fs.statSync(path.join(site, file)).size, 0);
  console.log(`== a first visit, served: the service worker and the ${kept.length - 1} files it keeps for all three programs: ` +
    `${(firstVisit / 1e6).toFixed(2)} MB (goal: under 1 MB): ${Verdict(firstVisit < FirstVisitGoal)}`);

  for (const engine of Engines) {
    console.log(`== headless ${engine}`);
    await WithBrowser(engine, async (b) => {
      console.log(`-- from the navigation's start to the prompt, median of ${rounds} loads (goal: under 300 ms)`);
      for (const program of ['series', 'histogram']) {
        const times = await PageTimes(b, `${server.url}vorlant-${program}.html`, Prompt, rounds);
        const median = Median(times.map((t) => t.text));
        console.log(`vorlant-${program}: ${median.toFixed(0)} ms: ${Verdict(median < PromptGoalMs)}`);
      }

      // The floor must have done the page's job, or the ratio says nothing.
      await PageTimes(b, `${server.url}${ProgramPage}`, ClosingLine, 1);
      const program = await b.evaluate(PageResult(true));
      await PageTimes(b, `${server.url}${FloorPage}`, ClosingLine, 1);
      const floor = await b.evaluate(PageResult(false));
      if (floor.text !== program.text) {
        throw new Error(`the floor's text (${floor.text.length} characters) is not the program's (${program.text.length})`);
      }
      const samePicture = floor.hash === program.hash && floor.size.join() === program.size.join();
      console.log(`-- the floor shows the program's text, byte for byte (${floor.text.split('\n').length - 1} lines); ` +
        `its picture is ${samePicture ? 'pixel-identical' : 'not pixel-identical'} ` +
        `(black ${floor.black} / ${program.black}, red ${floor.red} / ${program.red} pixels, floor / page)`);

      // First as on a visit before the site's service worker is in place
      // (information), then as a returning visitor's, with the worker
      // answering (the goal): both pages are under its scope, and it keeps
      // the program's files, not the floor's.
      await FloorPairs(b, engine, 'without the service worker (information)', false);
      await b.goto(`${server.url}${ProgramPage}`);
      const active = await b.evaluate(`() => Promise.race([
        navigator.serviceWorker.ready.then(() => true),
        new Promise((resolve) => setTimeout(() => resolve(false), 20000)),
      ])`);
      if (!active) throw new Error('the site\'s service worker did not become active');
      const floorMs = await FloorPairs(b, engine, 'with the site\'s service worker active, as for a returning visitor', true);

      if (startFolder) {
        const start = await PageTimes(b, `${server.url}${StartPage}`, ClosingLine, rounds);
        const startMs = Median(start.map((t) => t.shown));
        console.log(`bifurcation-start (no sweep; information): ${startMs.toFixed(0)} ms, ` +
          `${(startMs / floorMs).toFixed(2)} x the floor`);
      } else {
        Unmeasured('bifurcation-start', `not built in ${path.join(webBuild, 'bench')}`);
      }
    });
  }

  console.log(`== the Linux program from its start to its closing line, median of ${rounds} (information)`);
  try {
    const times = [];
    for (let round = 0; round < rounds; round++) times.push(LinuxTime(path.join(nativeBuild, 'bin', 'vorlant-bifurcation')));
    console.log(`vorlant-bifurcation on Linux: ${Median(times).toFixed(0)} ms`);
  } catch (problem) {
    Unmeasured('the Linux program', problem);
  }
} finally {
  await server.close();
  fs.rmSync(served, { recursive: true, force: true });
}
process.exit(failed ? 1 : 0);
