// The site as an installable web app, in each engine of VORLANT_ENGINES
// (all three unless set): its manifest and icons; its service worker
// active for a visitor who stays on a page, in every engine (one that is
// never active fails, whatever the engine); the program pages running and
// the site's folder shown from the worker's cache with the server gone; a
// new version of the site taken on a later visit; and the worker's install
// fetching nothing the page had already fetched.
//   node --test tests/web/offline.test.mjs   (after the web build)
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { fileURLToPath } from 'node:url';
import { Engines, OpenBrowser } from './browsers.mjs';
import { ClosingLine, StartProgram, WaitForClosingLine } from './pages.mjs';
import { ServeFolder } from './serve.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const sources = path.join(here, '../..');
const site = process.env.VORLANT_SITE ?? path.join(sources, 'build-web/site');
const engines = (process.env.VORLANT_ENGINES ?? Engines.join(',')).split(/[\s,]+/).filter(Boolean);
const Programs = [
  { program: 'series', typed: '3.7' },
  { program: 'histogram', typed: '3.7' },
  { program: 'bifurcation', typed: null },
];

const Sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The files the worker keeps, as the build listed them in it.
function WorkerFiles(folder) {
  const worker = fs.readFileSync(path.join(folder, 'service_worker.js'), 'utf8');
  return [...worker.matchAll(/\['([^']+)', '[0-9a-f]{64}'\]/g)].map((match) => match[1]);
}

const copies = [];
// A copy of the site in a folder of its own, without the files left out.
function CopySite(leftOut = []) {
  const copy = fs.mkdtempSync(path.join(os.tmpdir(), 'vorlant-site-'));
  copies.push(copy);
  for (const file of fs.readdirSync(site)) {
    if (!leftOut.includes(file)) fs.copyFileSync(path.join(site, file), path.join(copy, file));
  }
  return copy;
}

// Writes folder's service worker anew, as the build does after a change.
function WriteWorker(folder) {
  execFileSync('cmake', [
    `-DSITE=${folder}`,
    `-DFILES=${WorkerFiles(folder).join(',')}`,
    `-DTEMPLATE=${path.join(sources, 'kit/web/service_worker.js.in')}`,
    `-DOUTPUT=${path.join(folder, 'service_worker.js')}`,
    '-P', path.join(sources, 'cmake/ServiceWorker.cmake'),
  ]);
}

const Version = (folder) => /const Version = '(\w+)'/.exec(fs.readFileSync(path.join(folder, 'service_worker.js'), 'utf8'))[1];

// As a visitor who stays on the page: until its service worker is active
// (the page registers it a second after its load); after timeoutMs, a
// failure saying how far the page got.
async function StayUntilWorkerActive(b, timeoutMs = 20000) {
  const problem = await b.evaluate(`async () => {
    if (!('serviceWorker' in navigator)) return 'no navigator.serviceWorker (secure context: ' + isSecureContext + ')';
    const active = await Promise.race([
      navigator.serviceWorker.ready.then(() => true),
      new Promise((resolve) => setTimeout(() => resolve(false), ${timeoutMs})),
    ]);
    if (active) return null;
    return (await navigator.serviceWorker.getRegistration()) ? 'registered, but never active' : 'none registered';
  }`);
  if (problem) assert.fail(`${b.engine}: no active service worker on ${await b.evaluate(() => location.href)}: ${problem}`);
}

// Why a worker here cannot take from the HTTP cache what the page fetched,
// or null when it can: with no HTTP cache, fetches with cache: 'force-cache'
// reach the server every time.
async function NoHttpCacheReason(b, server) {
  await b.goto(server.url);
  const probe = 'vorlant-bifurcation.html';
  const Fetched = () => server.requests.filter((name) => name === `/${probe}`).length;
  const before = Fetched();
  await b.evaluate(async (file) => {
    for (let i = 0; i < 2; i++) await (await fetch(file, { cache: 'force-cache' })).arrayBuffer();
  }, probe);
  const times = Fetched() - before;
  return times > 1 ? `${b.engine} keeps no HTTP cache here: fetch(${probe}, { cache: 'force-cache' }) reached the server ${times} times` : null;
}

function Counts(paths) {
  const counts = new Map();
  for (const name of paths) counts.set(name, (counts.get(name) ?? 0) + 1);
  return counts;
}

after(() => {
  for (const copy of copies) fs.rmSync(copy, { recursive: true, force: true });
});

for (const engine of engines) {
  describe(`${engine}, the site as a web app`, { timeout: 600000 }, () => {
    let b;
    let noHttpCache;
    // Each case serves the site at a port of its own: an origin of its own,
    // with no worker and nothing in the HTTP cache from the others.
    const servers = [];
    const Serve = async (folder) => {
      const server = await ServeFolder(folder);
      servers.push(server);
      return server;
    };
    before(async () => {
      assert.ok(fs.existsSync(path.join(site, 'service_worker.js')), `no site in ${site}: build it first`);
      b = await OpenBrowser(engine, { width: 1024, height: 768, deviceScaleFactor: 1 });
      noHttpCache = await NoHttpCacheReason(b, await Serve(CopySite(['service_worker.js'])));
    });
    after(async () => {
      await b?.close();
      for (const server of servers) await server.close();
    });

    it('links from the index a manifest with a name, a start page and icons that are served', async () => {
      const server = await Serve(site);
      await b.goto(server.url);
      const manifest = await b.evaluate(async () => {
        const link = document.querySelector('link[rel="manifest"]');
        const response = await fetch(link.href);
        const json = await response.json();
        const icons = [];
        for (const icon of json.icons ?? []) {
          const src = new URL(icon.src, link.href).href;
          const image = new Image();
          image.src = src;
          const shown = await image.decode().then(() => true, () => false);
          const iconResponse = await fetch(src);
          icons.push({ ...icon, src, shown, width: image.naturalWidth, height: image.naturalHeight,
            status: iconResponse.status, contentType: iconResponse.headers.get('Content-Type') });
        }
        return { href: link.href, contentType: response.headers.get('Content-Type'), json, icons };
      });
      assert.equal(manifest.contentType, 'application/manifest+json');
      const { json } = manifest;
      assert.equal(json.name, 'vorlant');
      assert.equal(json.lang, 'it');
      assert.equal(json.display, 'standalone');
      assert.match(json.description, /mappa logistica/);
      assert.equal(new URL(json.start_url, manifest.href).href, `${server.url}index.html`);
      assert.ok(manifest.icons.length > 0, 'no icons');
      for (const icon of manifest.icons) {
        assert.equal(icon.status, 200, icon.src);
        assert.equal(icon.contentType, icon.type, icon.src);
        assert.ok(icon.shown, `${icon.src} is not an image`);
        if (icon.sizes !== 'any') assert.equal(`${icon.width}x${icon.height}`, icon.sizes, icon.src);
      }
      assert.ok(manifest.icons.some((icon) => icon.sizes === 'any' || Number.parseInt(icon.sizes) >= 512),
        'no icon large enough for a splash screen');
    });

    it('runs each program page and shows the site\'s folder with the server gone, once the index has been visited', async () => {
      const server = await Serve(site);
      await b.goto(`${server.url}index.html`);
      await StayUntilWorkerActive(b);
      await server.close();
      // The folder's address, as a bookmark may give it: never fetched
      // before, so only the worker can answer it, not the HTTP cache.
      await b.goto(server.url);
      assert.deepEqual(await b.evaluate(() => [navigator.serviceWorker.controller !== null,
        [...document.querySelectorAll('main li a')].map((link) => link.getAttribute('href'))]),
      [true, Programs.map(({ program }) => `vorlant-${program}.html`)]);
      for (const { program, typed } of Programs) {
        await StartProgram(b, server.url, program);
        assert.ok(await b.evaluate(() => navigator.serviceWorker.controller !== null), `${program}: not from the worker`);
        if (typed) {
          await b.type(typed);
          await b.press('Enter');
        }
        await WaitForClosingLine(b);
        const output = await b.evaluate(() => window.vorlantPage.output());
        assert.ok(output.includes(ClosingLine), `${program}: ${JSON.stringify(output.slice(-300))}`);
      }
    });

    it('shows a new version of the site on a later visit', async () => {
      const copy = CopySite();
      const server = await Serve(copy);
      const page = `${server.url}index.html`;
      await b.goto(page);
      await StayUntilWorkerActive(b);
      const oldVersion = Version(copy);
      assert.deepEqual(await b.evaluate(() => caches.keys()), [`vorlant-${oldVersion}`]);

      // A rebuild with index.html's text changed. Last-Modified has whole
      // seconds: a file rewritten in the second the browser last fetched it
      // would seem unchanged.
      await Sleep(1100);
      const index = path.join(copy, 'index.html');
      const marker = 'Una nuova versione del sito.';
      fs.writeFileSync(index, fs.readFileSync(index, 'utf8').replace('</h1>', `</h1>\n    <p>${marker}</p>`));
      WriteWorker(copy);
      const newVersion = Version(copy);
      assert.notEqual(newVersion, oldVersion);

      // The old worker answers the next visit; the browser meanwhile finds the
      // new one, which takes over once it has all its files. Chromium looks
      // for it only a while after the worker's last event: visits half a
      // second apart put it off for good.
      let shown = false;
      for (let visit = 0; visit < 15 && !shown; visit++) {
        if (visit > 0) await Sleep(2000);
        await b.goto(page);
        shown = await b.evaluate(`() => document.body.textContent.includes(${JSON.stringify(marker)})`);
      }
      assert.ok(shown, 'the new text was not shown after 15 visits');
      assert.deepEqual(await b.evaluate(() => caches.keys()), [`vorlant-${newVersion}`]);
    });

    for (const first of ['index.html', 'vorlant-series.html']) {
      it(`fetches no file twice when installing on a first visit to ${first}`, async (t) => {
        if (noHttpCache) return t.skip(noHttpCache);
        const Visit = async (server) => {
          await b.goto(server.url + first);
          if (first !== 'index.html') {
            await b.waitFor(() => document.body.dataset.state === 'running', 10000);
          }
        };
        // What the page fetches by itself: the site without a worker.
        const bare = await Serve(CopySite(['service_worker.js']));
        await Visit(bare);
        await Sleep(1000);
        const byPage = Counts(bare.requests);

        const server = await Serve(site);
        await Visit(server);
        await StayUntilWorkerActive(b);
        const withWorker = Counts(server.requests);
        const twice = [...withWorker].filter(([name, count]) => count > Math.max(byPage.get(name) ?? 0, 1));
        assert.deepEqual(twice, [], `fetched again (the page alone: ${JSON.stringify([...byPage])})`);
        const missed = WorkerFiles(site).filter((file) => !withWorker.has(`/${file}`));
        assert.deepEqual(missed, [], 'the worker did not fetch these');
      });
    }
  });
}
