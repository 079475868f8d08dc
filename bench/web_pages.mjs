// The web pages' figures, in headless Chromium: each program's download
// (its .js and .wasm, as they are and gzipped), the time from the page's
// load to the program's prompt, and the bifurcation page's time from load
// to its closing line with the picture on screen, against the Linux
// program's time from its start to its closing line (on the X screen in
// DISPLAY). Medians of ROUNDS runs.
//   node bench/web_pages.mjs SITE LINUX-BIN [ROUNDS]
// Goals: download under 400 KB, prompt under 300 ms, bifurcation within
// 2 x the Linux program's time. Exits with 1 when a figure cannot be taken.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';
import { OpenBrowser } from '../tests/web/browsers.mjs';
import { ServeFolder } from '../tests/web/serve.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const [site, linuxBin, roundsText = '11'] = process.argv.slice(2);
if (!site || !linuxBin) {
  console.error('usage: node bench/web_pages.mjs SITE LINUX-BIN [ROUNDS]');
  process.exit(2);
}
const rounds = Number(roundsText);
const Programs = ['series', 'histogram', 'bifurcation'];
const DownloadGoal = 400 * 1024;
const PromptGoalMs = 300;
const BifurcationGoal = 2;
const Prompt = 'valore del parametro lambda ';
const ClosingLine = ' CTRL-C per teminare il programma!!!\n';

const Median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};
const Kb = (bytes) => `${(bytes / 1024).toFixed(1)} KB`;
const Verdict = (met) => (met ? 'goal met' : 'GOAL MISSED');

console.log('== each program\'s download: its .js and .wasm (goal: under 400 KB)');
for (const program of Programs) {
  const files = ['js', 'wasm'].map((kind) => fs.readFileSync(path.join(site, `vorlant-${program}.${kind}`)));
  const bytes = files.reduce((sum, file) => sum + file.length, 0);
  const gzipped = files.reduce((sum, file) => sum + zlib.gzipSync(file, { level: 9 }).length, 0);
  console.log(`vorlant-${program}: ${Kb(bytes)} (.js ${Kb(files[0].length)}, .wasm ${Kb(files[1].length)}), ` +
    `gzipped ${Kb(gzipped)}: ${Verdict(bytes < DownloadGoal)}`);
}

// Notes, from the page's start, when its console first shows `text`, and
// when the frame after it has been drawn (a task posted from the frame's
// animation callback runs once the frame is rendered).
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

async function PageTimes(b, url, text, rounds) {
  const watcher = await b.page.evaluateOnNewDocument(WatchForText(text));
  const times = [];
  for (let round = 0; round < rounds; round++) {
    await b.goto(url);
    times.push(await b.waitFor(() => window.benchSeen && window.benchSeen.shown && window.benchSeen, 30000));
  }
  await b.page.removeScriptToEvaluateOnNewDocument(watcher.identifier);
  return times;
}

// The Linux program's time from its start to its closing line, taken as
// the other figures of the bench take it (node reads a pipe later than
// Python does, which would add some 10 ms).
function LinuxTime(program) {
  const ms = execFileSync('/usr/bin/python3', [path.join(here, 'closing_time.py'),
    path.join(linuxBin, `vorlant-${program}`)], { stdio: ['ignore', 'pipe', 'inherit'] });
  return Number(ms.toString());
}

const server = await ServeFolder(site);
const b = await OpenBrowser('chromium', { width: 1024, height: 768, deviceScaleFactor: 1 });
let failed = false;
try {
  console.log(`== from the page's load to the prompt, median of ${rounds} loads (goal: under 300 ms)`);
  for (const program of ['series', 'histogram']) {
    const times = await PageTimes(b, `${server.url}vorlant-${program}.html`, Prompt, rounds);
    const median = Median(times.map((t) => t.text));
    console.log(`vorlant-${program}: ${median.toFixed(0)} ms: ${Verdict(median < PromptGoalMs)}`);
  }
  console.log(`== vorlant-bifurcation: from the page's load to the closing line with the picture shown,`);
  console.log(`   against the Linux program from its start to its closing line, medians of ${rounds}`);
  console.log('   (goal: at most 2 x)');
  // In turns, so that both meet the same load of the machine.
  const page = [];
  const linux = [];
  for (let round = 0; round < rounds; round++) {
    page.push(...(await PageTimes(b, `${server.url}vorlant-bifurcation.html`, ClosingLine, 1)));
    linux.push(LinuxTime('bifurcation'));
  }
  const pageMs = Median(page.map((t) => t.shown));
  const linuxMs = Median(linux);
  console.log(`the page: ${pageMs.toFixed(0)} ms (its closing line at ${Median(page.map((t) => t.text)).toFixed(0)} ms); ` +
    `Linux: ${linuxMs.toFixed(0)} ms; ratio ${(pageMs / linuxMs).toFixed(2)}: ${Verdict(pageMs / linuxMs <= BifurcationGoal)}`);
} catch (problem) {
  console.error(`not measured: ${problem.message}`);
  failed = true;
} finally {
  await b.close();
  await server.close();
}
process.exit(failed ? 1 : 0);
