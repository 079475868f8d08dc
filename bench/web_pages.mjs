// The web pages' figures, in headless Chromium: each program's download
// (its .js and .wasm, as they are and gzipped), the time from the page's
// load to the program's prompt, and the bifurcation page's time from load
// to its closing line with the picture on screen, against the Linux
// program's time from its start to its closing line (on the X screen in
// DISPLAY). The same for bifurcation-start (bench/bifurcation_start.cpp,
// the same window and closing line without the sweep) shows how much of
// each time is the start of a program, page or process, and how much the
// program's own work. Medians of ROUNDS runs.
//   node bench/web_pages.mjs WEB-BUILD NATIVE-BUILD [ROUNDS]
// WEB-BUILD has the site in site/ and bifurcation-start in bench/;
// NATIVE-BUILD has the programs in bin/ and bifurcation-start in bench/.
// Goals: download under 400 KB, prompt under 300 ms, bifurcation within
// 2 x the Linux program's time. Exits with 1 when a figure cannot be taken.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';
import { OpenBrowser } from '../tests/web/browsers.mjs';
import { ServeFolder } from '../tests/web/serve.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const [webBuild, nativeBuild, roundsText = '11'] = process.argv.slice(2);
if (!webBuild || !nativeBuild) {
  console.error('usage: node bench/web_pages.mjs WEB-BUILD NATIVE-BUILD [ROUNDS]');
  process.exit(2);
}
const site = path.join(webBuild, 'site');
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

// A Linux program's time from its start to its closing line, taken as
// the other figures of the bench take it (node reads a pipe later than
// Python does, which would add some 10 ms).
function LinuxTime(program) {
  const ms = execFileSync('/usr/bin/python3', [path.join(here, 'closing_time.py'), program],
    { stdio: ['ignore', 'pipe', 'inherit'] });
  return Number(ms.toString());
}

// The site, with a page for bifurcation-start made as vorlant-bifurcation's.
const served = fs.mkdtempSync(path.join(os.tmpdir(), 'vorlant-web-bench-'));
fs.cpSync(site, served, { recursive: true });
for (const kind of ['js', 'wasm']) {
  fs.copyFileSync(path.join(webBuild, 'bench', `bifurcation-start.${kind}`), path.join(served, `bifurcation-start.${kind}`));
}
fs.writeFileSync(path.join(served, 'bifurcation-start.html'),
  fs.readFileSync(path.join(site, 'vorlant-bifurcation.html'), 'utf8').replaceAll('vorlant-bifurcation', 'bifurcation-start'));
// And the least a page can take: no program, the closing line and a white
// area of the window's size in its HTML, the page's style.
fs.writeFileSync(path.join(served, 'no-program.html'), `<!DOCTYPE html>
<html lang="it"><head><meta charset="utf-8"><title>no-program</title><link rel="stylesheet" href="page.css"></head>
<body><section id="console"><div id="console-text"><div id="log">${ClosingLine}</div></div></section>
<div class="window" style="left: 105px; top: 105px; width: 706px; height: 379px"></div></body></html>
`);

const server = await ServeFolder(served);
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
  console.log('   (goal: at most 2 x); then bifurcation-start, the same without the sweep, the same way');
  // In turns, so that all meet the same load of the machine.
  const programs = {
    whole: { page: 'vorlant-bifurcation.html', linux: path.join(nativeBuild, 'bin', 'vorlant-bifurcation') },
    start: { page: 'bifurcation-start.html', linux: path.join(nativeBuild, 'bench', 'bifurcation-start') },
  };
  for (const program of Object.values(programs)) Object.assign(program, { pageTimes: [], linuxTimes: [] });
  const emptyTimes = [];
  for (let round = 0; round < rounds; round++) {
    emptyTimes.push(...(await PageTimes(b, `${server.url}no-program.html`, ClosingLine, 1)));
    for (const program of Object.values(programs)) {
      program.pageTimes.push(...(await PageTimes(b, `${server.url}${program.page}`, ClosingLine, 1)));
      program.linuxTimes.push(LinuxTime(program.linux));
    }
  }
  for (const program of Object.values(programs)) {
    program.pageMs = Median(program.pageTimes.map((t) => t.shown));
    program.linuxMs = Median(program.linuxTimes);
  }
  const { whole, start } = programs;
  const ratio = whole.pageMs / whole.linuxMs;
  console.log(`vorlant-bifurcation: the page ${whole.pageMs.toFixed(0)} ms (its closing line at ` +
    `${Median(whole.pageTimes.map((t) => t.text)).toFixed(0)} ms); Linux ${whole.linuxMs.toFixed(0)} ms; ` +
    `ratio ${ratio.toFixed(2)}: ${Verdict(ratio <= BifurcationGoal)}`);
  console.log(`bifurcation-start: the page ${start.pageMs.toFixed(0)} ms; Linux ${start.linuxMs.toFixed(0)} ms; ` +
    `the page's start alone is ${(start.pageMs / whole.linuxMs).toFixed(2)} x the Linux program's whole run`);
  const empty = Median(emptyTimes.map((t) => t.shown));
  console.log(`a page with no program (the closing line and a white area in its HTML): ${empty.toFixed(0)} ms, ` +
    `${(empty / whole.linuxMs).toFixed(2)} x the Linux program's whole run`);
  const pageWork = whole.pageMs - start.pageMs;
  const linuxWork = whole.linuxMs - start.linuxMs;
  console.log(`the sweep, its listing and its picture (the difference): the page ${pageWork.toFixed(0)} ms, ` +
    `Linux ${linuxWork.toFixed(0)} ms, ratio ${(pageWork / linuxWork).toFixed(2)}`);
} catch (problem) {
  console.error(`not measured: ${problem.message}`);
  failed = true;
} finally {
  await b.close();
  await server.close();
  fs.rmSync(served, { recursive: true, force: true });
}
process.exit(failed ? 1 : 0);
