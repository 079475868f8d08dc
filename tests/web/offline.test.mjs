// The site as an installable web app, in each engine of VORLANT_ENGINES
// (all three unless set): its manifest and icons (a maskable one), linked
// only where served; its service worker active for a visitor who stays on
// a page, in every engine (one that is never active fails, whatever the
// engine); the program pages running and the site's folder shown from the
// worker's cache with the server gone, also with a query string; a new
// version of the site taken on a later visit; two copies on one origin,
// each an app of its own, with its offline copy and its own versions; and
// the worker's install fetching nothing the page had already fetched, and
// keeping nothing a served page does not use.
//   node --test tests/web/offline.test.mjs   (after the web build)
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { fileURLToPath, pathToFileURL } from 'node:url';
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
const MakeFolder = () => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'vorlant-site-'));
  copies.push(folder);
  return folder;
};
// A copy of the site in a folder of its own (made, unless given), without
// the files left out.
function CopySite(leftOut = [], copy = MakeFolder()) {
  fs.mkdirSync(copy, { recursive: true });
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

// The name of the cache of a version of the copy served at scope.
const CacheName = (scope, version) => `vorlant ${scope} ${version}`;

// A rebuild of the copy in folder with index.html's text changed; returns
// the text. Last-Modified has whole seconds: a file rewritten in the second
// the browser last fetched it would seem unchanged.
async function ChangeSite(folder) {
  await Sleep(1100);
  const index = path.join(folder, 'index.html');
  const marker = 'Una nuova versione del sito.';
  fs.writeFileSync(index, fs.readFileSync(index, 'utf8').replace('</h1>', `</h1>\n    <p>${marker}</p>`));
  WriteWorker(folder);
  return marker;
}

// Visits page until it shows text. The old worker answers the next visit;
// the browser meanwhile finds the new one, which takes over once it has all
// its files. Chromium looks for it only a while after the worker's last
// event: visits half a second apart put it off for good.
async function VisitUntilShown(b, page, text) {
  for (let visit = 0; visit < 15; visit++) {
    if (visit > 0) await Sleep(2000);
    await b.goto(page);
    if (await b.evaluate(`() => document.body.textContent.includes(${JSON.stringify(text)})`)) return;
  }
  assert.fail(`${page}: the new text was not shown after 15 visits`);
}

const Version = (folder) => /const Version = '(\w+)'/.exec(fs.readFileSync(path.join(folder, 'service_worker.js'), 'utf8'))[1];

// As a visitor who stays on the page: until its service worker is active
// (the page registers it a second after its load) and done with its
// activation, older caches removed (ready comes as it begins: WebKit
// showed one still there then); after timeoutMs, a failure saying how far
// the page got.
async function StayUntilWorkerActive(b, timeoutMs = 20000) {
  const problem = await b.evaluate(`async () => {
    if (!('serviceWorker' in navigator)) return 'no navigator.serviceWorker (secure context: ' + isSecureContext + ')';
    const Activated = async () => {
      const worker = (await navigator.serviceWorker.ready).active;
      while (worker.state !== 'activated') {
        await new Promise((resolve) => worker.addEventListener('statechange', resolve, { once: true }));
      }
      return true;
    };
    const active = await Promise.race([
      Activated(),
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
    const Serve = async (folder, options) => {
      const server = await ServeFolder(folder, options);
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
      await StartProgram(b, server.url, 'series');
      assert.equal(await b.evaluate(() => document.querySelector('link[rel="manifest"]')?.getAttribute('href')),
        'manifest.webmanifest', 'a program page links no manifest');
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
          // A launcher crops a maskable icon to its own shape, keeping the
          // circle of 40 % of its size about the centre: the pixels of the
          // drawing outside it, and those inside.
          let drawn = null;
          if (shown && icon.purpose === 'maskable') {
            const canvas = document.createElement('canvas');
            canvas.width = image.naturalWidth;
            canvas.height = image.naturalHeight;
            const context = canvas.getContext('2d');
            context.drawImage(image, 0, 0);
            const { data, width, height } = context.getImageData(0, 0, canvas.width, canvas.height);
            drawn = { outside: 0, inside: 0 };
            for (let y = 0; y < height; y++) {
              for (let x = 0; x < width; x++) {
                const i = (y * width + x) * 4;
                if (data[i] === data[0] && data[i + 1] === data[1] && data[i + 2] === data[2]) continue;
                if (Math.hypot(x + 0.5 - width / 2, y + 0.5 - height / 2) > 0.4 * width) drawn.outside++;
                else drawn.inside++;
              }
            }
          }
          icons.push({ ...icon, src, shown, width: image.naturalWidth, height: image.naturalHeight, drawn,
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
      const maskable = manifest.icons.filter((icon) => icon.purpose === 'maskable');
      assert.ok(maskable.length > 0, 'no maskable icon');
      for (const { src, drawn } of maskable) {
        assert.ok(drawn.outside === 0 && drawn.inside > 0, `${src}: drawing outside the safe zone ${JSON.stringify(drawn)}`);
      }
    });

    // From the folder an engine refuses to fetch a manifest (Chromium logs an
    // error for it on every page). Returns the errors logged where the
    // driver shows the console.
    const FolderPages = ['index.html', ...Programs.map(({ program }) => `vorlant-${program}.html`)];
    async function VisitFolderPages(Check = async () => {}) {
      const errors = [];
      const Listen = (message) => {
        if (message.type() === 'error') errors.push(`${message.location()?.url}: ${message.text()}`);
      };
      b.page?.on('console', Listen);
      const folder = `${pathToFileURL(site).href}/`;
      for (const page of FolderPages) {
        await b.goto(folder + page);
        if (page !== 'index.html') await b.waitFor(() => document.body.dataset.state === 'running', 10000);
        await Check(page);
      }
      // The manifest's error came a moment after the load.
      await Sleep(500);
      b.page?.off('console', Listen);
      return errors;
    }

    // The .wasm.js files are for a page from the folder: a served site
    // that kept them would download them all on its first visit.
    it('keeps only the files that the served pages and their manifest use', async () => {
      const server = await Serve(CopySite(['service_worker.js']));
      for (const page of FolderPages) {
        await b.goto(server.url + page);
        if (page !== 'index.html') await b.waitFor(() => document.body.dataset.state === 'running', 10000);
      }
      const icons = await b.evaluate(async () => (await (await fetch('manifest.webmanifest')).json()).icons
        .map((icon) => icon.src));
      const used = new Set([...server.requests.map((request) => request.slice(1)), ...icons]);
      assert.deepEqual(WorkerFiles(site).filter((file) => !used.has(file)), []);
    });

    it('links no manifest from the site\'s folder', async () => {
      await VisitFolderPages(async (page) => {
        assert.equal(await b.evaluate(() => document.querySelectorAll('link[rel="manifest"]').length), 0, page);
      });
    });

    it('logs no error from the site\'s folder', { skip: engine === 'webkit' && 'WebKitWebDriver shows no console' }, async () => {
      assert.deepEqual(await VisitFolderPages(), []);
    });

    it('runs each program page, also with a query string, and shows the site\'s folder with the server gone, once the index has been visited', async () => {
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
      // An address with a query string (a link's ?x) is its file.
      await b.goto(`${server.url}vorlant-series.html?x`);
      await b.waitFor(() => document.body.dataset.state === 'running' && navigator.serviceWorker.controller !== null, 10000);
    });

    it('shows a new version of the site on a later visit', async () => {
      const copy = CopySite();
      const server = await Serve(copy);
      const page = `${server.url}index.html`;
      await b.goto(page);
      await StayUntilWorkerActive(b);
      const oldVersion = Version(copy);
      assert.deepEqual(await b.evaluate(() => caches.keys()), [CacheName(server.url, oldVersion)]);

      const marker = await ChangeSite(copy);
      const newVersion = Version(copy);
      assert.notEqual(newVersion, oldVersion);
      await VisitUntilShown(b, page, marker);
      assert.deepEqual(await b.evaluate(() => caches.keys()), [CacheName(server.url, newVersion)]);
    });

    // A manifest's id is resolved against the origin alone: one would make
    // all copies of the site on an origin one app, and installing one would
    // offer the others as installed already.
    it('gives each copy on one origin an app of its own', { skip: engine !== 'chromium' && 'only Chromium tells a page\'s app (Page.getAppId)' }, async () => {
      const parent = MakeFolder();
      for (const name of ['a', 'b']) CopySite([], path.join(parent, name));
      const server = await Serve(parent);
      const session = await b.page.createCDPSession();
      const apps = [];
      for (const name of ['a', 'b']) {
        await b.goto(`${server.url}${name}/index.html`);
        apps.push((await b.waitFor(() => document.querySelector('link[rel="manifest"]') !== null) &&
          await session.send('Page.getAppId')).appId);
      }
      await session.detach();
      assert.deepEqual(apps, ['a', 'b'].map((name) => `${server.url}${name}/index.html`));
    });

    // A school's server with a copy for each class, or two projects on one
    // user's pages: one origin, whose caches the two workers share. Where
    // the server says no-cache, the HTTP cache cannot stand in for a copy's
    // lost offline copy.
    for (const cacheControl of [undefined, 'no-cache']) {
      it(`keeps two copies on one origin offline, each taking its own new version${cacheControl ? `, served with Cache-Control: ${cacheControl}` : ''}`, async () => {
        const parent = MakeFolder();
        const folders = ['a', 'b'].map((name) => CopySite([], path.join(parent, name)));
        const server = await Serve(parent, { cacheControl });
        const scopes = ['a', 'b'].map((name) => `${server.url}${name}/`);
        const Caches = () => b.evaluate(async () => (await caches.keys()).sort());

        // Caches as workers that named no scope left them, one for each copy.
        const unscoped = ['vorlant-00000000000000aa', 'vorlant-00000000000000bb'];
        fs.writeFileSync(path.join(parent, 'blank.html'), '<!DOCTYPE html><title>-</title>');
        await b.goto(`${server.url}blank.html`);
        await b.evaluate(async (names, pages) => {
          for (const [i, name] of names.entries()) await (await caches.open(name)).put(pages[i], new Response('old'));
          return true;
        }, unscoped, scopes.map((scope) => `${scope}index.html`));

        await b.goto(`${scopes[0]}index.html`);
        await StayUntilWorkerActive(b);
        const version = Version(folders[0]);
        assert.deepEqual(await Caches(), [CacheName(scopes[0], version), unscoped[1]].sort(), 'after a visit to a/');
        await b.goto(`${scopes[1]}index.html`);
        await StayUntilWorkerActive(b);
        assert.deepEqual(await Caches(), scopes.map((scope) => CacheName(scope, version)), 'after a visit to b/');

        await server.close();
        for (const scope of scopes) {
          await StartProgram(b, scope, 'bifurcation');
          assert.ok(await b.evaluate(() => navigator.serviceWorker.controller !== null), `${scope}: not from the worker`);
          await WaitForClosingLine(b);
          assert.ok((await b.evaluate(() => window.vorlantPage.output())).includes(ClosingLine), scope);
        }

        await server.reopen();
        const marker = await ChangeSite(folders[1]);
        await VisitUntilShown(b, `${scopes[1]}index.html`, marker);
        assert.deepEqual(await Caches(), [CacheName(scopes[0], version), CacheName(scopes[1], Version(folders[1]))]);
        await server.close();
        await b.goto(`${scopes[0]}index.html`);
        assert.ok(await b.evaluate(() => navigator.serviceWorker.controller !== null &&
          document.querySelectorAll('main li a').length === 3), 'a/ offline after b/\'s new version');
      });
    }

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
